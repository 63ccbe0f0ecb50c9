// OMF-51 absolute object files: records of a type byte, a 16-bit length
// (body and checksum), the body and a checksum byte that makes the record
// sum to 0. The converter writes one module (the model's files as module
// scopes with their public and local symbols and line numbers as debug
// items, every data block as content records), reads module scopes, debug
// items and content back, and dumps any file record by record. Every length
// and name read is bounded by the record that holds it and the record by
// the file.
#include <cctype>
#include <cstring>
#include <string>
#include <vector>

#include "msg.h"
#include "msg_numbers.h"
#include "omf.h"
#include "vantrel.h"

namespace {

// R_KEIL_DEBUG, R_TYPEDEF, R_INFO and R_SOURCE are absent from kinds below, so they are handled
// only when a caller passes a table that lists them.
enum : uint8_t {
  R_HEADER = 0x02, R_END = 0x04, R_CONTENT = 0x06, R_FIXUP = 0x08, R_SEGMENT = 0x0E, R_SCOPE = 0x10,
  R_DEBUG = 0x12, R_PUBLIC = 0x16, R_EXTERNAL = 0x18, R_MODLOCS = 0x26, R_MODNAME = 0x28, R_DICTIONARY = 0x2A,
  R_LIBHEADER = 0x2C, R_KEIL_DEBUG = 0x22, R_TYPEDEF = 0x20, R_INFO = 0x70, R_SOURCE = 0x24,
};
constexpr uint32_t MS_FUNCTION = 4;   // model_symbol flag: a procedure
// Indexed by the low three bits of a symbol's info byte; eight entries keep every masked value in
// range.
const char* const usage_names[8] = {"CODE", "XDATA", "DATA", "IDATA", "BIT", "NUMBER", "???6", "???7"};

const omf_kind kinds[] = {
    {R_HEADER, "Module header"}, {R_END, "Module END"},         {R_CONTENT, "Content"},
    {R_FIXUP, "Fixup"},          {R_SEGMENT, "Segment Def"},    {R_SCOPE, "Scope Def"},
    {R_DEBUG, "Debug Item"},     {R_PUBLIC, "Public Def"},      {R_EXTERNAL, "External Def"},
    {R_MODLOCS, "LIB Modlocs"},  {R_MODNAME, "LIB Modname"},    {R_DICTIONARY, "LIB Dictionary"},
    {R_LIBHEADER, "LIB Header"},
};

}  // namespace

// Null means the type is not in this table: the reader stops on it, the dump prints it as unknown.
const omf_kind* omf_kind_of(uint8_t type, const omf_kind* table, size_t n) {
  for (size_t k = 0; k < n; k++)
    if (table[k].type == type) return &table[k];
  return nullptr;
}

// False means either the end of the file, without a message, or a damaged record. On success
// in->pos stands at the next record and r->body points into the file's data, not a copy.
bool omf_read_record(src_file* in, omf_record* r, bool report) {
  r->offset = in->pos;
  if (in->pos >= in->size) return false;
  r->type = in->data[in->pos++];
  uint8_t len[2];
  if (!src_bytes(in, len, 2)) {
    if (report) msg_report(1041);
    return false;
  }
  r->length = static_cast<uint32_t>(len[0] | len[1] << 8);
  // Checked before the body is touched, so the checksum loop stays inside the file. Moving to the
  // end makes a further call return false at once.
  if (in->size - in->pos < r->length) {
    if (report) msg_report(1041);
    in->pos = in->size;
    return false;
  }
  r->body = in->data + in->pos;
  in->pos += r->length;
  // The sum takes in the type, both length bytes and the body with its checksum: 04 01 00 FB adds
  // up to 0x100, whose low byte is 0.
  uint32_t sum = r->type + len[0] + len[1];
  for (uint32_t k = 0; k < r->length; k++) sum += r->body[k];
  if (sum & 0xFF) {
    if (report) msg_report(1040, r->type, sum & 0xFF);
    return false;
  }
  if (report && run.verbose >= 2) hex_dump(stdout, 0, 16, r->body, r->length, "%04lX:", true);
  // A zero length stays 0 here instead of wrapping round to a huge size.
  r->size = r->length ? r->length - 1 : 0;   // the body without the checksum
  return true;
}

// Reads a length byte and that many characters. The cursor moves only on success. With at = 4 and
// end = 8 the longest name that fits has 3 characters.
bool omf_name(omf_cursor* c, std::string* out) {
  if (c->at >= c->end) return false;
  uint32_t n = c->body[c->at];
  if (n > c->end - c->at - 1) return false;
  out->assign(reinterpret_cast<const char*>(c->body + c->at + 1), n);
  c->at += 1 + n;
  return true;
}

// Hands out a pointer into the record and steps past the bytes; if fewer than n remain, neither
// the cursor nor *out changes.
bool omf_bytes(omf_cursor* c, uint32_t n, const uint8_t** out) {
  if (n > c->end - c->at) return false;
  *out = c->body + c->at;
  c->at += n;
  return true;
}

// ---- writing -----------------------------------------------------------------------------

void omf_writer::record(uint8_t type) {
  uint32_t n = static_cast<uint32_t>(body.size());
  // The stored length counts the checksum byte as well, hence n + 1, low byte first.
  uint8_t head[3] = {type, static_cast<uint8_t>((n + 1) & 0xFF), static_cast<uint8_t>((n + 1) >> 8)};
  uint32_t sum = head[0] + head[1] + head[2];
  for (uint8_t b : body) sum += b;
  uint8_t check = static_cast<uint8_t>(-sum & 0xFF);
  if (fwrite(head, 1, 3, out) != 3 || (n && fwrite(body.data(), 1, n, out) != n) || fwrite(&check, 1, 1, out) != 1)
    msg_report(MSG_WRITE_ERROR, path);
  // Callers append to body without clearing it, so each record has to leave it empty for the next.
  body.clear();
}

// Writes the debug record still being collected, if there is one. Its bytes sit in the shared
// body, so this must run before another record is built there; a second call does nothing.
void omf_writer::flush_item() {
  if (open_type) record(open_type);
  open_type = 0;
}

// Keeps adding to the open record while type and kind match. The size is tested before an item is
// added, so a body of 500 bytes still takes one more whole item and the next call starts a new
// record. Items are therefore not split.
void omf_writer::open_item(uint8_t type, uint8_t kind) {
  if (open_type == type && body.size() <= 500 && body[0] == kind) return;
  flush_item();
  open_type = type;
  body.assign(1, kind);
}

// The length goes out as one byte, so limit must not exceed 255. Longer names are cut and letters
// become upper case.
void omf_writer::name(const std::string& text, size_t limit) {
  size_t n = std::min<size_t>(text.size(), limit);
  body.push_back(static_cast<uint8_t>(n));
  for (size_t k = 0; k < n; k++) body.push_back(static_cast<uint8_t>(toupper(static_cast<unsigned char>(text[k]))));
}

void omf_writer::u16(uint32_t v) {
  body.push_back(static_cast<uint8_t>(v & 0xFF));
  body.push_back(static_cast<uint8_t>((v >> 8) & 0xFF));
}

// Pending debug items are flushed first because content is built in the same body.
void omf_writer::content() {
  flush_item();
  for (uint32_t k = 0; k < vec_size(model.data); k++) {
    const model_data* d = static_cast<const model_data*>(vec_get(model.data, k));
    // Each piece carries its own address: 600 bytes at 0x100 become 256 at 0x100, 256 at 0x200 and
    // 88 at 0x300.
    for (uint32_t done = 0; done < d->length; done += 256) {
      uint32_t n = std::min<uint32_t>(256, d->length - done);
      body.push_back(0);
      u16(d->address + done);
      body.insert(body.end(), d->bytes + done, d->bytes + done + n);
      record(R_CONTENT);
    }
  }
}

// Only the first letter of the segment's name counts, in either case. The result is an index into
// usage_names; a symbol with no named segment, or with another letter, becomes NUMBER (5).
uint8_t omf_segment_kind(const model_symbol* s) {
  model_segment* seg = model_segment_get(s->segment);
  if (!seg || !seg->name) return 5;
  switch (toupper(static_cast<unsigned char>(seg->name[0]))) {
    case 'C': return 0;
    case 'X': return 1;
    case 'D': return 2;
    case 'I': return 3;
    case 'B': return 4;
    default: return 5;
  }
}

// Cuts at the last dot, so "a.b.c" gives "a.b"; a null name gives an empty one.
std::string omf_module_name(const char* file) {
  std::string n = file ? file : "";
  size_t dot = n.rfind('.');
  return dot == std::string::npos ? n : n.substr(0, dot);
}

// ---- the format table's entries ---------------------------------------------------------------

bool omf51_check(src_file* in) {
  omf_record r;
  // The first record must be whole with a good checksum; messages are off because a file of
  // another format is no error here.
  return omf_read_record(in, &r, false) && r.type == R_HEADER;
}

bool omf_read_records(src_file* in, const omf_kind* table, size_t n_kinds, const char* format) {
  static const char* const names[5] = {"CODE", "XDATA", "DATA", "IDATA", "BIT"};
  // The five segments must exist before any symbol is read, since symbols look them up by name;
  // ones already in the model are kept.
  for (uint32_t k = 0; k < 5; k++)
    if (!model_find_segment(names[k])) model_add_segment(names[k], 0, 0, 0, k);
  // The model file that symbols and lines are attached to: set by a module scope, back to 0 at its
  // end.
  uint32_t current = 0;
  omf_record r;
  while (omf_read_record(in, &r, true)) {
    if (!omf_kind_of(r.type, table, n_kinds)) {
      msg_report(1042, format, r.type);
      return false;
    }
    // Ending at r.size keeps the checksum byte from being read as data.
    omf_cursor c{r.body, 0, r.size};
    std::string name;
    const uint8_t* p;
    switch (r.type) {
      case R_SCOPE:
        if (!omf_bytes(&c, 1, &p)) break;
        // Do and procedure blocks fall through both tests and leave the current file as it is.
        if (*p == 0 && omf_name(&c, &name)) current = model_add_file(name.c_str());
        else if (*p == 3) current = 0;
        break;
      case R_CONTENT:
        // The segment id in p[0] is ignored; what remains after the three bytes is the data.
        if (omf_bytes(&c, 3, &p)) model_add_data(static_cast<uint32_t>(p[1] | p[2] << 8), c.end - c.at, r.body + c.at, 0);
        break;
      case R_DEBUG:
      case R_KEIL_DEBUG: {
        if (!omf_bytes(&c, 1, &p)) break;
        uint8_t kind = *p;
        if (kind > 3) break;
        // Runs until no whole item is left; the breaks inside leave this loop, not the switch.
        for (;;) {
          if (kind == 3) {
            if (!omf_bytes(&c, 5, &p)) break;
            model_add_line(static_cast<uint32_t>(p[3] | p[4] << 8), static_cast<uint32_t>(p[1] | p[2] << 8), p[0], current,
                           LINE_KIND_SYMFILE);
            continue;
          }
          omf_cursor save = c;
          if (!omf_bytes(&c, 5, &p) || !omf_name(&c, &name)) {
            c = save;
            break;
          }
          uint32_t offset = static_cast<uint32_t>(p[2] | p[3] << 8);
          if (kind == 2) {
            if (!model_find_segment(name.c_str())) model_add_segment(name.c_str(), offset, 0, offset, p[0]);
            continue;
          }
          uint32_t flags = kind == 0 ? static_cast<uint32_t>(MS_LOCAL) : 0u;
          if (!(p[1] & 0x40)) flags |= MS_FUNCTION;
          uint32_t usage = p[1] & 7, segment = 0;
          // Searched by name because the model may already hold other segments, so usage need not
          // match an index. Usage 5 and above leaves segment 0.
          if (usage <= 4)
            for (uint32_t k = 1; k <= vec_size(model.segments) && !segment; k++)
              if (strcmp(model_segment_get(k)->name, names[usage]) == 0) segment = k;
          model_add_symbol(name.c_str(), offset, segment, current, flags);
        }
        break;
      }
      default: break;
    }
  }
  return true;
}

bool omf51_read(src_file* in) { return omf_read_records(in, kinds, std::size(kinds), "OMF51"); }

bool omf51_write(FILE* out, const char* path) {
  omf_writer w{out, path, {}, 0};
  uint32_t n_files = vec_size(model.files);
  // The header and end records both take their name from file 1, so without files nothing is
  // written.
  if (!n_files) return true;
  for (uint32_t f = 1; f <= n_files; f++) {
    model_file* file = model_file_at(f);
    // The first file is kept even when empty, as its pass also writes the header and the content.
    if (f > 1 && !file->n_symbols && !file->n_lines) continue;
    std::string name = omf_module_name(file->name);
    if (f == 1) {
      w.name(name);
      w.body.push_back(0xFF);
      w.body.push_back(0x00);
      w.record(R_HEADER);
    }
    w.body.push_back(0);
    w.name(name);
    w.record(R_SCOPE);
    // Publics go first, then locals: a record holds one kind, so mixing them would start a new
    // record at each change.
    for (int local = 0; local < 2; local++)
      for (uint32_t k = 0; k < file->n_symbols; k++) {
        const model_symbol* s = file->symbols[k];
        if (((s->flags & MS_LOCAL) != 0) != (local == 1)) continue;
        // Must come before the item's bytes are pushed, since it may write out and restart body.
        w.open_item(R_DEBUG, local ? 0 : 1);
        uint8_t kind = omf_segment_kind(s);
        w.body.push_back(0);
        // 0x40 marks a variable outside CODE: an XDATA variable gives 0x41, an XDATA procedure
        // 0x01, and any CODE symbol 0x00.
        w.body.push_back(static_cast<uint8_t>(kind | (kind && !(s->flags & MS_FUNCTION) ? 0x40 : 0)));
        w.u16(s->value);
        w.body.push_back(0);
        w.name(s->name);
      }
    for (uint32_t k = 0; k < file->n_lines; k++) {
      w.open_item(R_DEBUG, 3);
      w.body.push_back(0);
      w.u16(file->lines[k]->start);
      w.u16(file->lines[k]->number);
    }
    // Without this the last debug items would go out inside the scope end record.
    w.flush_item();
    w.body.push_back(3);
    w.name(name);
    w.record(R_SCOPE);
    // Data blocks are not split by file, so they are written once, after the first module's scope.
    if (f == 1) w.content();
  }
  w.name(omf_module_name(model_file_at(1)->name));
  for (uint8_t b : {0x00, 0x00, 0x0F, 0x00}) w.body.push_back(b);
  w.record(R_END);
  return true;
}

// The cursor is a copy, so the caller's stays put. Each pass uses at least five bytes or returns,
// so the loop ends; a leftover too short for an item prints "Bad length".
void omf_dump_debug_item(FILE* out, omf_cursor c, bool extended) {
  const uint8_t* p;
  if (!omf_bytes(&c, 1, &p)) {
    fputs("Bad length\n", out);
    return;
  }
  uint8_t kind = *p;
  static const char* const kinds_text[4] = {"Local symbols", "Public symbols", "Segment symbols", "Line numbers"};
  fprintf(out, "%s\n", kind < 4 ? kinds_text[kind] : "Unknown type");
  while (c.at < c.end) {
    if (kind == 3) {
      if (!omf_bytes(&c, 5, &p)) {
        fputs("Bad length\n", out);
        return;
      }
      fprintf(out, "\t\tSEG %d, offset 0x%4.4X, line %d\n", p[0], p[1] | p[2] << 8, p[3] | p[4] << 8);
      continue;
    }
    std::string name;
    if (!omf_bytes(&c, 5, &p) || !omf_name(&c, &name)) {
      fputs("Bad length\n", out);
      return;
    }
    if (kind <= 2) {
      fprintf(out, "\t\tSEG %d, ", p[0]);
      if (kind < 2) fputs(p[1] & 0x80 ? "IND " : "", out), fputs(p[1] & 0x40 ? "VAR " : "FUNC ", out);
      // The bank is shown only if 0x20 is set: 0x28 gives bank 1.
      if (p[1] & 0x20) fprintf(out, "BANK %d ", (p[1] >> 3) & 3);
      fprintf(out, "%s ", usage_names[p[1] & 7]);
      if (extended && kind < 2) fprintf(out, "%s ", eomf_type_name(p[4], true).c_str());
    }
    fprintf(out, "offset 0x%4.4X: %s\n", p[2] | p[3] << 8, name.c_str());
  }
}

bool omf_dump_records(src_file* in, FILE* out, const char* title, const omf_kind* table, size_t n_kinds, bool extended) {
  fprintf(out, "%s\n", title);
  omf_record r;
  while (omf_read_record(in, &r, true)) {
    const omf_kind* k = omf_kind_of(r.type, table, n_kinds);
    char unknown[32];
    snprintf(unknown, sizeof unknown, "Unknown(0x%X)", r.type);
    fprintf(out, "@%4.4lX %16.16s, len %3d: ", static_cast<unsigned long>(r.offset), k ? k->name : unknown,
            static_cast<int>(r.length));
    omf_cursor c{r.body, 0, r.size};
    std::string name;
    const uint8_t* p;
    // A type missing from the table goes to case 0, even if a case below could decode it.
    switch (k ? r.type : 0) {
      case R_HEADER:
        omf_name(&c, &name);
        fprintf(out, "Name: '%s'; TRN ID = 0x%2.2X\n", name.c_str(), omf_bytes(&c, 1, &p) ? *p : 0);
        break;
      case R_END:
        omf_name(&c, &name);
        fprintf(out, "Name: '%s'; REG MSK = 0x%2.2X\n", name.c_str(), omf_bytes(&c, 3, &p) ? p[2] : 0);
        break;
      case R_CONTENT:
        if (!omf_bytes(&c, 3, &p)) {
          fputs("Bad length\n", out);
          break;
        }
        fprintf(out, "Seg id %d, offset = 0x%4.4X, %d bytes; ", p[0], p[1] | p[2] << 8, static_cast<int>(c.end - c.at));
        for (uint32_t j = 0; j < 12 && c.at + j < c.end; j++) fprintf(out, "%2.2X ", r.body[c.at + j]);
        fputc('\n', out);
        break;
      case R_SCOPE: {
        static const char* const blocks[6] = {"Module block", "Do block", "Procedure block", "Module block end",
                                              "Do block end", "Procedure block end"};
        // A missing type byte becomes 0xFF and prints as UNKNOWN.
        uint8_t type = omf_bytes(&c, 1, &p) ? *p : 0xFF;
        omf_name(&c, &name);
        fprintf(out, "%s; Name = '%s'\n", type < 6 ? blocks[type] : "UNKNOWN", name.c_str());
        break;
      }
      case R_DEBUG:
      case R_KEIL_DEBUG: omf_dump_debug_item(out, c, extended); break;
      case R_TYPEDEF: eomf_dump_typedefs(out, c); break;
      case R_INFO: eomf_dump_info(out, c); break;
      case R_SOURCE: {
        const uint8_t* flags;
        if (!omf_bytes(&c, 3, &flags)) {
          fputs("Bad length\n", out);
          break;
        }
        omf_name(&c, &name);
        fprintf(out, "Flags: %X Name: '%s'\n", flags[0] | flags[1] << 8, name.c_str());
        break;
      }
      case 0:
        fputc('\n', out);
        // Only at level 1, because from level 2 on omf_read_record has already dumped the bytes.
        if (run.verbose == 1) hex_dump(out, 0, 16, r.body, r.size, "\t%04lX:", true);
        break;
      default: fputc('\n', out); break;
    }
  }
  return true;
}

bool omf51_dump(src_file* in, FILE* out) {
  return omf_dump_records(in, out, "OMF-51 file dump:\n", kinds, std::size(kinds), false);
}
