// The object file: IDENT, the psects (PSECT, XPSECT, PSECTLIM, PSECTBOUND),
// their contents as TEXT records each followed by the RELOC record of its
// fields, the symbols (SYM), the function records (SIGNAT, FNCONF, FNINFO,
// ALIGNGROUP), the absolute memory used (SPACEUSED), START, LISTRELOC and END.
//
// Objects are little-endian, machine "PIC18", object code version 3.5 (the
// first with every XPSECT field we write). A TEXT record never splits a
// field, and its relocations always fit one RELOC record. A psect whose last
// bytes are only reserved (ds) gets an empty TEXT record at its end, so that
// the linker sees its whole size.
#include <cstdlib>
#include <cstring>

#include "asteron.h"
#include "msg.h"
#include "msg_numbers.h"
#include "objrec.h"
#include "os.h"
#include "xalloc.h"

namespace {

constexpr uint8_t VERSION_MAJOR = 3, VERSION_MINOR = 5;

bool psect_is_written(const psect* p) { return p->has_flags || p->is_used; }

void write_psects(obj_writer* w) {
  uint32_t n;
  psect** all = psect_all(&n);
  for (uint32_t i = 0; i < n; i++) {
    psect* p = all[i];
    if (!psect_is_written(p)) continue;
    uint16_t flags = p->flags;
    uint32_t align = p->align;
    if (align > 0xFFFF) flags |= PF_ALIGN64K, align /= 0x10000;
    obj_add_psect(w, flags, p->name);
    obj_xpsect x;
    x.max_size = p->max_size;
    x.alignment = static_cast<uint16_t>(align);
    x.space = p->space;
    x.delta = p->delta;
    x.name = p->name;
    x.class_name = p->class_name ? p->class_name : (p->with ? "" : nullptr);
    x.with = p->with;
    obj_write_xpsect(w, &x);
    if (p->limit) obj_write_psectlim(w, p->limit, p->name);
    if (psect_is_abs(p) && p->is_used)
      obj_write_psectbound(w, flags, static_cast<uint32_t>(p->low), static_cast<uint32_t>(p->high), p->name,
                           p->class_name ? p->class_name : "");
  }
}

uint32_t reloc_size(const reloc& r) { return 3 + (r.code ? r.code_len : static_cast<uint32_t>(strlen(r.name)) + 1); }

// One chunk as TEXT records of at most the body limit, each with its RELOC.
void write_chunk(obj_writer* w, const psect* p, const chunk* c) {
  uint32_t max_data = OBJ_BODY_MAX - 4 - static_cast<uint32_t>(strlen(p->name)) - 1;
  uint32_t pos = 0, ri = 0;
  while (pos < c->bytes.n) {
    uint32_t end = pos + max_data < c->bytes.n ? pos + max_data : c->bytes.n;
    uint32_t rbytes = 0, rend = ri;
    for (; rend < c->n_relocs && c->relocs[rend].offset < end; rend++) {
      const reloc& r = c->relocs[rend];
      if (r.offset + r.width > end || rbytes + reloc_size(r) > OBJ_BODY_MAX) {
        end = r.offset;
        break;
      }
      rbytes += reloc_size(r);
    }
    obj_write_text(w, static_cast<uint32_t>(c->start + pos), p->name, c->bytes.data + pos, end - pos);
    for (; ri < rend; ri++) {
      const reloc& r = c->relocs[ri];
      uint16_t off = static_cast<uint16_t>(r.offset - pos);
      if (r.code) obj_add_reloc_expr(w, off, r.type, r.code, r.code_len);
      else obj_add_reloc(w, off, r.type, r.name);
    }
    obj_flush(w);
    pos = end;
  }
}

void write_texts(obj_writer* w) {
  uint32_t n;
  psect** all = psect_all(&n);
  for (uint32_t i = 0; i < n; i++) {
    psect* p = all[i];
    int64_t end = 0;
    for (uint32_t k = 0; k < p->n_chunks; k++) {
      write_chunk(w, p, p->chunks[k]);
      end = p->chunks[k]->start + p->chunks[k]->bytes.n;
    }
    if (p->is_used && p->high > end) obj_write_text(w, static_cast<uint32_t>(p->high), p->name, nullptr, 0);
  }
}

// One symbol's entry, when it has one.
void write_symbol(obj_writer* w, const symbol* s) {
  uint16_t global = s->is_global ? 0x10 : 0;
  if (s->kind == SK_UNDEF) {
    if (s->is_referenced) obj_add_sym(w, 0, 0x16, "", s->name);
    return;
  }
  if (!global && asm_opt.no_locals) return;
  const value& v = s->val;
  switch (v.kind) {
    case VK_ABS: obj_add_sym(w, static_cast<uint32_t>(v.off), global, s->ps ? s->ps->name : "", s->name); break;
    case VK_REL: obj_add_sym(w, static_cast<uint32_t>(v.off), global, v.ps->name, s->name); break;
    case VK_EXT:      // an equate of an external: an indirect symbol
      if (global) obj_add_sym(w, static_cast<uint32_t>(v.off), 0x18, v.ext->name, s->name);
      break;
    case VK_COMPLEX: break;
  }
}

void write_symbols(obj_writer* w) {
  uint32_t n;
  symbol** all = sym_all(&n);
  for (uint32_t i = 0; i < n; i++) write_symbol(w, all[i]);
  for (uint32_t i = 0; i < asm_img.n_lines; i++) {
    const line_entry& e = asm_img.lines[i];
    if (e.is_file) obj_add_sym(w, 0, 5, "", e.text);
    else obj_add_sym(w, static_cast<uint32_t>(e.addr), 4, e.ps->name, e.text);
  }
  obj_flush(w);
}

void write_functions(obj_writer* w) {
  for (uint32_t i = 0; i < asm_img.n_signats; i++)
    obj_add_signat(w, asm_img.signat_vals[i], asm_img.signat_syms[i]->name);
  obj_flush(w);
  if (asm_img.fnconf[0]) {
    obj_body_buf b;
    obj_body_init(&b, w);
    for (int k = 0; k < 3; k++) body_name(&b, asm_img.fnconf[k]);
    obj_write_body(w, rec::FNCONF, &b);
  }
  for (uint32_t i = 0; i < asm_img.n_fns; i++) {
    const fn_entry& f = asm_img.fns[i];
    obj_fninfo e;
    e.kind = f.kind;
    e.name1 = f.a->name;
    e.name2 = f.b ? f.b->name : "";
    e.value1 = f.n1;
    e.value2 = f.n2;
    obj_add_fninfo(w, &e);
  }
  obj_flush(w);
  const byte_buf& g = asm_img.align_groups;
  for (uint32_t at = 0; at + 2 <= g.n;) {
    uint16_t len = static_cast<uint16_t>(g.data[at] | g.data[at + 1] << 8);
    obj_write_record(w, rec::ALIGNGROUP, g.data + at + 2, len);
    at += 2 + len;
  }
}

void write_tail(obj_writer* w, const char* records_file) {
  const byte_buf& u = asm_img.space_used;
  for (uint32_t at = 0; at < u.n;) {     // at most 56 entries of 9 bytes a record
    obj_space e[56];
    size_t n = 0;
    for (; n < 56 && at + 9 <= u.n; n++, at += 9) {
      e[n].space = u.data[at];
      e[n].start = static_cast<uint32_t>(u.data[at + 1] | u.data[at + 2] << 8 | u.data[at + 3] << 16) |
                   static_cast<uint32_t>(u.data[at + 4]) << 24;
      e[n].length = static_cast<uint32_t>(u.data[at + 5] | u.data[at + 6] << 8 | u.data[at + 7] << 16) |
                    static_cast<uint32_t>(u.data[at + 8]) << 24;
    }
    obj_write_spaceused(w, e, n);
  }
  if (asm_img.has_start)
    obj_write_start(w, static_cast<uint32_t>(asm_img.start_addr), asm_img.start_ps ? asm_img.start_ps->name : "");
  if (records_file) obj_write_listreloc(w, records_file, asm_opt.listing);
  obj_write_end(w);
}

bool write_records_file(const char* path) {
  os_out_file f;
  if (!os_out_open(&f, path, true)) {
    msg_report(MSG_CANT_CREATE, "listing record", path);
    return false;
  }
  size_t n;
  const uint8_t* data = listing_records(&n);
  fwrite(data, 1, n, f.stream);
  if (os_out_commit(&f)) return true;
  msg_report(MSG_WRITE_ERROR, path);
  return false;
}

}  // namespace

// The listing-record file's name: the listing's, with extension ".rlf".
char* object_records_name(const char* listing) {
  const char* base = os_basename(listing);
  const char* dot = strrchr(base, '.');
  size_t n = dot ? static_cast<size_t>(dot - listing) : strlen(listing);
  return xsprintf("%.*s.rlf", static_cast<int>(n), listing);
}

// The object, and with -l its listing records first; when the object cannot
// be written, the records go too, so no half of a failed run stays behind.
void object_write(const char* path) {
  const char* records = asm_opt.listing ? object_records_name(asm_opt.listing) : nullptr;
  if (records && !write_records_file(records)) return free(const_cast<char*>(records));
  os_out_file f;
  if (!os_out_open(&f, path, true)) {
    msg_report(MSG_CANT_CREATE, "object", path);
    return free(const_cast<char*>(records));
  }
  obj_writer w;
  obj_writer_init(&w, &OBJ_LITTLE_ENDIAN, f.stream);
  obj_write_ident(&w, "PIC18", true, VERSION_MAJOR, VERSION_MINOR);
  write_psects(&w);
  write_texts(&w);
  write_symbols(&w);
  write_functions(&w);
  write_tail(&w, records);
  obj_writer_finish(&w);
  bool is_written = !w.failed && !w.overflow;
  if (!is_written) os_out_abandon(&f);
  else is_written = os_out_commit(&f);
  if (!is_written) {
    if (records) os_remove_output(records);
    msg_report(MSG_WRITE_ERROR, path);
  }
  free(const_cast<char*>(records));
}
