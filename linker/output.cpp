// The linker's outputs: the output object (records, or raw bytes with -C),
// the symbol file in its three forms, and the map. Everything is gathered in
// memory (the map in a temporary file beside its name) and goes to disk only
// when the link has succeeded, so that a failed link leaves no output behind.
#include <cstdarg>
#include <cstring>
#include <string>

#include "bindle.h"
#include "bindle_msg_numbers.h"
#include "msg.h"
#include "os.h"

FILE* map_out = nullptr;

namespace {

std::vector<uint8_t> out_bytes;    // the output object, or the raw image
uint8_t open_body[OBJ_BODY_MAX];   // the open record
uint8_t open_type = 0;
uint16_t open_n = 0;
std::string sym_text;              // the symbol file
std::string last_module;           // the module line written last
os_out_file map_file;
bool map_is_file = false;

bool output_on() { return !L.is_suppressed; }

void write_raw_record(uint8_t type, const uint8_t* body, uint16_t n) {
  uint8_t head[3] = {static_cast<uint8_t>(n), static_cast<uint8_t>(n >> 8), type};
  out_bytes.insert(out_bytes.end(), head, head + 3);
  out_bytes.insert(out_bytes.end(), body, body + n);
}

}  // namespace

void output_open() {
  if (opt.has_map) {
    if (opt.map_file) {
      if (!os_out_open(&map_file, opt.map_file, false)) msg_report(MSG_CANT_CREATE, "map", opt.map_file);
      map_out = map_file.stream;
      map_is_file = true;
    } else {
      map_out = stdout;
    }
  }
}

void output_ident() {
  if (opt.is_binary) return;
  out_write_record(rec::IDENT, L.ident_body, L.ident_length);
}

// -F: the symbols, in an object that still reads as one (IDENT first,
// START when the link has one, END last).
static bool is_kept(uint8_t type) {
  if (!opt.symbols_only) return true;
  switch (type) {
    case rec::SYM: case rec::XSYM: case rec::SIGNAT: case rec::IDENT: case rec::START: case rec::END: return true;
    default: return false;
  }
}

void out_flush_open() {
  if (!open_type || !open_n) {
    open_type = 0, open_n = 0;
    return;
  }
  uint8_t type = open_type;
  if (!is_kept(type)) {
    open_type = 0, open_n = 0;
    return;
  }
  // The TEXT bytes a RELOC record refers to go first.
  if (type == rec::RELOC) flush_text();
  if (output_on() && !opt.is_binary) write_raw_record(type, open_body, open_n);
  open_type = 0, open_n = 0;
}

void out_write_record(uint8_t type, const uint8_t* body, uint16_t n) {
  // A TEXT record goes out before the open RELOC record of its fields, which
  // stays open; any other open record is written first.
  if (!(type == rec::TEXT && open_type == rec::RELOC)) out_flush_open();
  if (!output_on() || opt.is_binary) return;
  if (!is_kept(type)) return;
  write_raw_record(type, body, n);
}

uint8_t* out_open_record(uint8_t type, uint16_t room) {
  if (room > OBJ_BODY_MAX) return nullptr;
  if (open_type != type || open_n + room > OBJ_BODY_MAX) out_flush_open();
  open_type = type;
  return open_body + open_n;
}

void out_advance(uint16_t n) { open_n = static_cast<uint16_t>(open_n + n); }

void out_raw(uint32_t address, const uint8_t* data, size_t n) {
  if (!output_on()) return;
  size_t end = static_cast<size_t>(address) + n;
  if (end > out_bytes.size()) out_bytes.resize(end, 0);
  memcpy(out_bytes.data() + address, data, n);
}

void output_reset() {
  out_bytes.clear();
  open_type = 0, open_n = 0;
  sym_text.clear();
  last_module.clear();
  if (map_is_file) os_out_abandon(&map_file);
  map_is_file = false;
  map_out = nullptr;
}

// ---------------------------------------------------------------- the symbol file

void symfile_printf(const char* format, ...) {
  if (!opt.sym_file && !opt.plain_sym) return;
  char line[2048];
  va_list ap;
  va_start(ap, format);
  vsnprintf(line, sizeof line, format, ap);
  va_end(ap);
  sym_text += line;
}

bool symfile_full() { return opt.sym_file != nullptr; }
bool symfile_space_form() { return opt.sym_file && opt.avmap; }

// The full form's module line: the current input's name, when it differs
// from the one written last.
void symfile_module_line() {
  if (opt.plain_sym || !opt.sym_file || opt.avmap) return;
  const char* module = L.module ? L.module->name : "";
  if (*module && last_module != module) {
    symfile_printf("%s\n", module);
    last_module = module;
  }
}

namespace {

void symfile_line(const char* name, uint32_t value, uint8_t kind, entry* ps) {
  if (strncmp(name, "fast_interrupt", 14) == 0) return;
  if (opt.plain_sym) {
    if (kind == K_LABEL || kind == K_UNDEF) symfile_printf("%4.4lX %s\n", static_cast<unsigned long>(value), name);
    return;
  }
  if (!opt.sym_file) return;
  if (opt.avmap) {
    if (ps) {
      uint32_t d = ps->attr->delta ? ps->attr->delta : 1;
      symfile_printf("SY %s %s:%lX\n", name, space_of(ps->name), static_cast<unsigned long>(static_cast<int32_t>(value) / static_cast<int32_t>(d)));
    } else {
      symfile_printf("AS %s %s:%lX\n", name, space_of(""), static_cast<unsigned long>(value));
    }
    return;
  }
  symfile_module_line();
  switch (kind) {
    case K_STACK: symfile_printf("%s stk %ld\n", name, static_cast<long>(static_cast<int32_t>(value))); return;
    case K_REGISTER: symfile_printf("%s reg %lX\n", name, static_cast<unsigned long>(value)); return;
    case K_FILE: symfile_printf("%s\n", name); return;
    default: break;
  }
  symfile_printf("%s %lX", name, static_cast<unsigned long>(value));
  if (ps && ps != L.abs_psect) {
    const psect_attr* a = ps->attr;
    if (a->load < a->link) symfile_printf(" -%lX", static_cast<unsigned long>(a->link - a->load));
    else symfile_printf(" %lX", static_cast<unsigned long>(a->load - a->link));
    if (opt.sym_classes) symfile_printf(" %s", a->cls ? a->cls->name : "ABS");
  }
  symfile_printf("\n");
}

}  // namespace

void write_symbol(const char* name, uint32_t value, uint32_t flags, entry* ps) {
  uint8_t kind = static_cast<uint8_t>(flags & EF_KIND);
  if (ps && !ps->attr) ps = nullptr;
  if (ps) value /= (ps->attr->delta ? ps->attr->delta : 1);
  entry* shown = (ps && ps->alias && ps->alias->attr) ? ps->alias : ps;
  symfile_line(name, value, kind, shown);
  if (opt.is_binary || (opt.symbols_only && (kind & 0x06))) return;
  const char* psect_name = (ps && !opt.symbols_only) ? ps->name : "";
  size_t np = strlen(psect_name), nn = strlen(name);
  bool x = opt.selector_spec != nullptr;
  uint16_t room = static_cast<uint16_t>((x ? 10 : 8) + np + nn);
  uint8_t* p = out_open_record(x ? rec::XSYM : rec::SYM, room);
  if (!p) return;
  put_u32(&L.order, p, value);
  put_u16(&L.order, p + 4, static_cast<uint16_t>(flags & (EF_KIND | EF_GLOBAL)));
  uint8_t* q = p + 6;
  if (x) {
    put_u16(&L.order, q, static_cast<uint16_t>(ps ? ps->attr->selector : 0));
    q += 2;
  }
  memcpy(q, psect_name, np + 1);
  memcpy(q + np + 1, name, nn + 1);
  out_advance(room);
}

void write_global_symbols() {
  if (opt.no_symbols) return;
  symtab_each([](entry* e) {
    if (is_psect(e)) {
      if (opt.is_binary) return;
      uint32_t f = e->flags & 0xFFFF;
      if (opt.relocatable) f &= 0x5FFF;
      else f = ((f & EF_ABS_ADDR) ? (f & 0x5FFF) : (f & 0x5FEF)) | 0xC0;
      size_t n = strlen(e->name);
      uint8_t* p = out_open_record(rec::PSECT, static_cast<uint16_t>(3 + n));
      if (!p) return;
      put_u16(&L.order, p, static_cast<uint16_t>(f));
      memcpy(p + 2, e->name, n + 1);
      out_advance(static_cast<uint16_t>(3 + n));
      return;
    }
    if (is_class(e)) return;
    if (opt.no_locals && !(e->flags & EF_GLOBAL)) return;
    if (opt.no_generated && is_generated_label(e->name)) return;
    write_symbol(e->name, e->value, e->flags, e->psect);
  });
  out_flush_open();
}

void write_signatures() {
  if (opt.no_symbols) return;
  symtab_each([](entry* e) {
    if (!is_symbol(e) || !(e->flags & EF_SIGNAT) || !(e->flags & EF_GLOBAL)) return;
    size_t n = strlen(e->name);
    uint8_t* p = out_open_record(rec::SIGNAT, static_cast<uint16_t>(3 + n));
    if (!p) return;
    put_u16(&L.order, p, e->signature);
    memcpy(p + 2, e->name, n + 1);
    out_advance(static_cast<uint16_t>(3 + n));
  });
  out_flush_open();
}

// ---------------------------------------------------------------- the map

void map_printf(const char* format, ...) {
  if (!map_out) return;
  va_list ap;
  va_start(ap, format);
  vfprintf(map_out, format, ap);
  va_end(ap);
}

// ---------------------------------------------------------------- the end

namespace {

bool write_whole(const char* path, const void* data, size_t n, bool binary, const char* what) {
  os_out_file f;
  if (!os_out_open(&f, path, binary)) {
    msg_report(MSG_CANT_CREATE, what, path);
    return false;
  }
  if (n) fwrite(data, 1, n, f.stream);
  if (os_out_commit(&f)) return true;
  msg_report(MSG_WRITE_ERROR, path);
  return false;
}

}  // namespace

// The object first: a symbol file beside an object that could not be
// written would be taken as the link's.
void outputs_commit() {
  const char* sym = opt.sym_file ? opt.sym_file : opt.plain_sym;
  write_whole(opt.output, out_bytes.data(), out_bytes.size(), true, "output");
  if (sym && !msg_failed()) write_whole(sym, sym_text.data(), sym_text.size(), false, "sym");
  if (map_is_file) {
    map_is_file = false;
    map_out = nullptr;
    if (!os_out_commit(&map_file)) msg_report(MSG_WRITE_ERROR, opt.map_file);
  } else if (map_out && !os_stdout_ok()) {   // -M without a name: the map on standard output
    msg_report(MSG_WRITE_ERROR, "standard output");
  }
}

// After errors: the map is kept when it could be written, for the user to
// see what the link did; an object or symbol file of an earlier run goes, so
// no later step takes it for this link's (an input is never one of them).
void outputs_abandon() {
  static bool is_done = false;
  if (is_done) return;
  is_done = true;
  if (map_is_file) {
    map_is_file = false;
    map_out = nullptr;
    if (L.pass > 2) os_out_commit(&map_file);
    else os_out_abandon(&map_file);
  }
  const char* outputs[] = {opt.output, opt.sym_file ? opt.sym_file : opt.plain_sym};
  for (const char* o : outputs) {
    if (!o) continue;
    bool is_input = false;
    for (const input_rec& in : L.inputs) is_input = is_input || os_same_file(in.path, o);
    if (!is_input) os_remove_output(o);
  }
}
