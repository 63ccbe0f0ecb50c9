// One printer per record type, in a table indexed by type. Each record is a
// header line "@<offset> <TYPE> n=<length>" and its fields; records made of
// entries print one entry per line. Names are quoted with non-printable
// bytes escaped, so any object, however damaged, prints as plain text.
#include <cstring>

#include "objdump.h"
#include "objrec.h"
#include "scramble.h"

namespace {

// Works from a length, not a terminator, because dump_condexpr passes a raw record body that may
// hold zero bytes. Quotes and backslashes get a backslash so the closing quote stays unambiguous:
// the bytes 41 22 0A print as "A\"\x0A".
void put_quoted(FILE* out, const char* s, size_t n) {
  putc('"', out);
  for (size_t i = 0; i < n; i++) {
    // Without the cast, a byte such as 0x80 would be negative where char is signed, fail the range
    // tests as a negative number and print as \xFFFFFF80.
    unsigned char c = static_cast<unsigned char>(s[i]);
    if (c == '"' || c == '\\')
      fprintf(out, "\\%c", c);
    else if (c >= 0x20 && c < 0x7F)
      putc(c, out);
    else
      fprintf(out, "\\x%02X", c);
  }
  putc('"', out);
}

// Needs a terminated, non-null string, since the length comes from strlen; callers test optional
// names first. The label brings its own leading space, so fields can be chained on one line.
void put_name(FILE* out, const char* label, const char* s) {
  fprintf(out, " %s ", label);
  put_quoted(out, s, strlen(s));
}

void put_hex_bytes(FILE* out, const uint8_t* p, size_t n) {
  for (size_t i = 0; i < n; i++) fprintf(out, " %02X", p[i]);
}

void put_expr(FILE* out, const obj_expr* e) {
  fprintf(out, " expr");
  put_hex_bytes(out, e->code, e->length);
  // A negative unknown_op means that no operator was unknown. The raw bytes are printed in either
  // case, so the note only adds to them.
  if (e->unknown_op >= 0) fprintf(out, " (unknown operator 0x%X)", static_cast<unsigned>(e->unknown_op));
}

// Entry lines are indented under their record.
void entry_start(FILE* out, const char* indent) { fprintf(out, "%s    ", indent); }

// A record made of entries: each entry that `next` decodes into *entry is one
// line, printed by `put`; false when the body ends inside an entry (then
// *entry holds what was read of it).
template <typename T, typename Next, typename Put>
bool dump_entries(FILE* out, const obj_record* r, const char* indent, T* entry, Next next, Put put) {
  // Ends the header line that dump_module left open, before the first entry.
  putc('\n', out);
  obj_cursor c = obj_body(r);
  // The loop ends both at the end of the body and at a damaged entry; only c.bad tells them apart.
  // Entries decoded before the damage have already been printed by then.
  while (next(&c, entry)) {
    entry_start(out, indent);
    put(out, *entry);
    putc('\n', out);
  }
  return !c.bad;
}

// Unlike the other single-body printers, this one prints its fields even when the decode fails and
// returns the result afterwards, so it relies on obj_decode_ident leaving id printable in both
// cases.
bool dump_ident(FILE* out, const obj_record* r, const char*) {
  obj_ident id;
  bool ok = obj_decode_ident(r, &id);
  fprintf(out, " order4 %u %u %u %u order2 %u %u", id.order.order4[0], id.order.order4[1], id.order.order4[2],
          id.order.order4[3], id.order.order2[0], id.order.order2[1]);
  put_name(out, "machine", id.machine);
  if (id.has_version) fprintf(out, " version %u.%u", id.major, id.minor);
  putc('\n', out);
  return ok;
}

bool dump_text(FILE* out, const obj_record* r, const char* indent) {
  obj_text t;
  // Nothing is printed before a failed decode returns, so the malformed note from dump_module
  // follows on the header line that is still open. The other printers that decode a whole body
  // first behave the same way.
  if (!obj_decode_text(r, &t)) return false;
  fprintf(out, " address 0x%08X", t.address);
  put_name(out, "psect", t.psect);
  fprintf(out, " bytes %u\n", t.n_data);
  // Rows hold 16 bytes and are labelled with the offset inside the data, not the address: 20 bytes
  // give row 0000 with 16 bytes and row 0010 with 4.
  for (uint16_t i = 0; i < t.n_data; i += 16) {
    entry_start(out, indent);
    fprintf(out, "%04X:", i);
    put_hex_bytes(out, t.data + i, t.n_data - i < 16 ? t.n_data - i : 16);
    putc('\n', out);
  }
  return true;
}

bool dump_psect(FILE* out, const obj_record* r, const char* indent) {
  obj_psect p;
  return dump_entries(out, r, indent, &p, obj_next_psect, [](FILE* o, const obj_psect& e) {
    fprintf(o, "flags 0x%04X", e.flags);
    put_name(o, "name", e.name);
  });
}

bool dump_reloc(FILE* out, const obj_record* r, const char* indent) {
  obj_reloc e;
  return dump_entries(out, r, indent, &e, obj_next_reloc, [](FILE* o, const obj_reloc& x) {
    fprintf(o, "offset 0x%04X type 0x%02X", x.offset, x.type);
    // The type decides which part of the entry is meaningful: a complex relocation is shown by its
    // expression, any other by its name.
    if (obj_reloc_is_complex(x.type))
      put_expr(o, &x.expr);
    else
      put_name(o, "name", x.name);
  });
}

bool dump_syms(FILE* out, const obj_record* r, const char* indent, bool xsym) {
  obj_sym s;
  // The same xsym flag is captured by the decoder and the printer, so the selector is printed just
  // when the entry was decoded as the form that has one.
  auto next = [xsym](obj_cursor* c, obj_sym* e) { return obj_next_sym(c, e, xsym); };
  return dump_entries(out, r, indent, &s, next, [xsym](FILE* o, const obj_sym& e) {
    fprintf(o, "value 0x%08X flags 0x%04X", e.value, e.flags);
    if (xsym) fprintf(o, " selector 0x%04X", e.selector);
    put_name(o, "psect", e.psect);
    put_name(o, "name", e.name);
  });
}

bool dump_sym(FILE* out, const obj_record* r, const char* indent) { return dump_syms(out, r, indent, false); }
bool dump_xsym(FILE* out, const obj_record* r, const char* indent) { return dump_syms(out, r, indent, true); }

bool dump_start(FILE* out, const obj_record* r, const char*) {
  obj_start s;
  if (!obj_decode_start(r, &s)) return false;
  fprintf(out, " address 0x%08X", s.address);
  put_name(out, "psect", s.psect);
  putc('\n', out);
  return true;
}

bool dump_end(FILE* out, const obj_record* r, const char*) {
  uint16_t v;
  if (!obj_decode_end(r, &v)) return false;
  fprintf(out, " value %u\n", v);
  return true;
}

bool dump_xpsect(FILE* out, const obj_record* r, const char*) {
  obj_xpsect x;
  if (!obj_decode_xpsect(r, &x)) return false;
  fprintf(out, " max 0x%X align %u selector %u space %u delta %u type %u", x.max_size, x.alignment, x.selector,
          x.space, x.delta, x.psect_type);
  put_name(out, "name", x.name);
  // The class and with names may be null, and put_name would pass that to strlen, so both are
  // tested.
  if (x.class_name) put_name(out, "class", x.class_name);
  if (x.with) put_name(out, "with", x.with);
  putc('\n', out);
  return true;
}

bool dump_segment(FILE* out, const obj_record* r, const char* indent) {
  obj_segment s;
  return dump_entries(out, r, indent, &s, obj_next_segment, [](FILE* o, const obj_segment& e) {
    fprintf(o, "length 0x%X load 0x%X selector %u zero %u link 0x%X", e.length, e.load, e.selector, e.zero, e.link);
    put_name(o, "name", e.name);
  });
}

bool dump_signat(FILE* out, const obj_record* r, const char* indent) {
  obj_signat s;
  return dump_entries(out, r, indent, &s, obj_next_signat, [](FILE* o, const obj_signat& e) {
    fprintf(o, "signature 0x%04X", e.signature);
    put_name(o, "name", e.name);
  });
}

bool dump_fninfo(FILE* out, const obj_record* r, const char* indent) {
  obj_fninfo f;
  bool ok = dump_entries(out, r, indent, &f, obj_next_fninfo, [](FILE* o, const obj_fninfo& e) {
    fprintf(o, "kind %u", e.kind);
    // The kind selects the fields: FN_WORDS shows two values and no name, FN_SIZE one name and two
    // values, FN_CALL two names. A new kind must be added to each test that applies to it.
    if (e.kind != FN_WORDS) put_name(o, "name", e.name1);
    if (e.kind == FN_CALL || e.kind == FN_CALL2 || e.kind == FN_BREAK) put_name(o, "name", e.name2);
    if (e.kind == FN_INDIR || e.kind == FN_INDIR2) fprintf(o, " value 0x%04X", e.value1);
    if (e.kind == FN_SIZE || e.kind == FN_WORDS) fprintf(o, " values 0x%X 0x%X", e.value1, e.value2);
  });
  // The entry that failed is still in f, so its kind separates an unknown kind from a body that
  // ends early. Test ok first: after an empty body f may never have been filled.
  if (!ok && (f.kind == 0 || f.kind > FN_KIND_LAST)) {
    entry_start(out, indent);
    fprintf(out, "unknown kind %u\n", f.kind);
  }
  return ok;
}

bool dump_fnconf(FILE* out, const obj_record* r, const char*) {
  obj_fnconf f;
  if (!obj_decode_fnconf(r, &f)) return false;
  put_name(out, "psect", f.psect);
  put_name(out, "auto", f.auto_prefix);
  put_name(out, "arg", f.arg_prefix);
  if (f.has_limit) fprintf(out, " limit %u", f.limit);
  putc('\n', out);
  return true;
}

bool dump_names2(FILE* out, const obj_record* r, const char*) {
  obj_names2 n;
  if (!obj_decode_names2(r, &n)) return false;
  put_name(out, "first", n.first);
  put_name(out, "second", n.second);
  putc('\n', out);
  return true;
}

bool dump_psectlim(FILE* out, const obj_record* r, const char*) {
  obj_psectlim p;
  if (!obj_decode_psectlim(r, &p)) return false;
  fprintf(out, " limit 0x%X", p.limit);
  put_name(out, "name", p.name);
  putc('\n', out);
  return true;
}

// The whole body is taken as text with no decode step, so this printer cannot report a malformed
// record.
bool dump_condexpr(FILE* out, const obj_record* r, const char*) {
  fprintf(out, " text ");
  put_quoted(out, reinterpret_cast<const char*>(r->body), r->length);
  putc('\n', out);
  return true;
}

bool dump_listfield(FILE* out, const obj_record* r, const char*) {
  obj_listfield f;
  if (!obj_decode_listfield(r, &f)) return false;
  fprintf(out, " contents");
  put_hex_bytes(out, f.contents, 4);
  fprintf(out, " offset %u type 0x%02X digits %u", f.offset, f.type, f.digits);
  put_expr(out, &f.expr);
  putc('\n', out);
  return true;
}

bool dump_condition(FILE* out, const obj_record* r, const char*) {
  obj_expr e;
  if (!obj_decode_condition(r, &e)) return false;
  put_expr(out, &e);
  putc('\n', out);
  return true;
}

bool dump_spaceused(FILE* out, const obj_record* r, const char* indent) {
  obj_space s;
  return dump_entries(out, r, indent, &s, obj_next_spaceused, [](FILE* o, const obj_space& e) {
    fprintf(o, "space %u start 0x%X length 0x%X", e.space, e.start, e.length);
  });
}

bool dump_spacelimit(FILE* out, const obj_record* r, const char*) {
  obj_space s;
  if (!obj_decode_spacelimit(r, &s)) return false;
  // The limit arrives in the start field of the shared obj_space type; length is not printed here.
  fprintf(out, " space %u limit 0x%X\n", s.space, s.start);
  return true;
}

bool dump_aligngroup(FILE* out, const obj_record* r, const char*) {
  uint16_t group;
  obj_cursor names;
  // Only the group number is checked here; the names are decoded one at a time while printing, so
  // names.bad has to be read after the loop.
  if (!obj_decode_aligngroup(r, &group, &names)) return false;
  fprintf(out, " group %u", group);
  while (obj_more(&names)) put_name(out, "function", cur_name(&names));
  putc('\n', out);
  return !names.bad;
}

bool dump_psectbound(FILE* out, const obj_record* r, const char*) {
  obj_psectbound b;
  if (!obj_decode_psectbound(r, &b)) return false;
  fprintf(out, " name_offset %u flags 0x%04X low 0x%X high 0x%X", b.name_offset, b.flags, b.low, b.high);
  put_name(out, "psect", b.psect);
  put_name(out, "class", b.class_name);
  putc('\n', out);
  return true;
}

using dump_fn = bool (*)(FILE*, const obj_record*, const char*);
// The position in the table is the record type number, so the order must not change. Slot 0 has no
// printer, and dump_start serves both type 5 and type 14. If OBJ_TYPE_MAX grows without a new
// entry, the last slot is null and calling it would crash.
const dump_fn PRINTERS[OBJ_TYPE_MAX + 1] = {
    nullptr,        dump_text,      dump_psect,      dump_reloc,     dump_sym,        dump_start,
    dump_end,       dump_ident,     dump_xpsect,     dump_segment,   dump_xsym,       dump_signat,
    dump_fninfo,    dump_fnconf,    dump_start,      dump_psectlim,  dump_names2,     dump_condexpr,
    dump_listfield, dump_condition, dump_spaceused,  dump_spacelimit, dump_aligngroup, dump_psectbound,
};

}  // namespace

// Prints records in file order and stops at the first one that its printer rejects. The result is
// true only when reading runs out after an END record.
bool dump_module(FILE* out, const uint8_t* data, size_t size, const char* indent) {
  obj_reader r;
  obj_reader_init(&r, data, size, OBJ_BODY_MAX_TOOLS);
  obj_record rec;
  obj_status s;
  while ((s = obj_read(&r, &rec)) == OBJ_OK) {
    fprintf(out, "%s@%06zX %-10s n=%u", indent, rec.offset, obj_type_name(rec.type), rec.length);
    // The lookup has no range check of its own: it depends on obj_read returning OBJ_OK only for
    // types 1 to OBJ_TYPE_MAX.
    if (!PRINTERS[rec.type](out, &rec, indent)) {
      fprintf(out, "%s    (malformed)\n", indent);
      obj_report_malformed(&rec);
      return false;
    }
  }
  if (s == OBJ_NO_MORE && r.ended) {
    // Bytes after END are mentioned but are not a failure: with size 100 and pos 96 the line reads
    // "@000060 4 bytes after END".
    if (r.pos < size) fprintf(out, "%s@%06zX %zu bytes after END\n", indent, r.pos, size - r.pos);
    return true;
  }
  // Reached for a read error and also for input that runs out without an END record.
  obj_report_status(&r, s);
  return false;
}

void dump_pcode(FILE* out, const uint8_t* body, size_t size, const char* indent) {
  uint8_t counter = 0;
  size_t plain = pcode_version_line_length(body, size);
  bool at_start = true;
  for (size_t i = 0; i < size; i++) {
    // The leading version line is copied as it is and must not touch the counter. From there on
    // the counter carries state from byte to byte, so each byte has to go through once and in
    // order, even those that are not printed.
    uint8_t c = i < plain ? body[i] : pcode_scramble_byte(body[i], &counter);
    // The prefix waits for a byte to follow, so text that ends in a newline gets no empty last
    // line.
    if (at_start) fprintf(out, "%s| ", indent);
    at_start = c == '\n';
    // Newlines and tabs pass through, carriage returns are dropped, and other unprintable bytes
    // are escaped.
    if (c == '\n' || c == '\t' || (c >= 0x20 && c < 0x7F))
      putc(c, out);
    else if (c != '\r')
      fprintf(out, "\\x%02X", c);
  }
  if (!at_start) putc('\n', out);
}
