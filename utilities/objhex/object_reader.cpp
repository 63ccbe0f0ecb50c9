// Reading the absolute object into the image: TEXT records are stored,
// RELOC items become relocation-table entries, symbols feed the symbol file,
// the -MA lines, the executable headers and the layouts that carry symbols,
// and START, SEGSTART, IDENT and SEGMENT set the rest of the run's state.
#include <cstdlib>
#include <cstring>

#include "msg.h"
#include "msg_numbers.h"
#include "os.h"
#include "purlow.h"
#include "xalloc.h"

// Loads the object into memory and hands its records one by one to handlers that fill the image
// and the shared run state P, until the END record. Record order matters: relocation offsets count
// from the latest TEXT address, a relocation reaches a segment only if that segment was read
// before it, and IDENT sets the byte order from then on. Input that is damaged or exceeds a limit
// ends the run through fatal.
const char* const WELL_KNOWN_NAMES[N_WELL_KNOWN] = {
    "__Htext", "__Hdata", "__Hbss",  "__Ldata", "__Hstack", "__Bstack",   "__Bdata",   "__H_TEXT", "__Bbss",
    "__Ltext", "__Lbss",  "__Btext", "large_code", "large_data", "is386", "atxsegadr_", "__L_TEXT", "__B_TEXT",
};

[[noreturn]] static void fatal(int number) {
  msg_report(number);
  msg_exit(1);
}

// Symbols are read only when some output uses them. The -P and -N headers
// take their sizes from the well-known symbols, so they read them always.
bool symbols_needed() {
  const settings* s = &P.set;
  return s->symbol_file || s->ubrof || s->relocate || s->motorola_symbols || s->group || s->mz ||
         s->header601a || s->header32 || s->coff || s->x_machine || s->keep_segments;
}

// ---- relocations -----------------------------------------------------------

static void add_reloc(uint32_t item, uint16_t group) {
  // place_relocation_table stores the count as a 16-bit word, so 65535 is the highest that fits.
  if (P.n_relocs >= 65535) fatal(MSG_TOO_MANY_RELOCS);
  if (P.n_relocs == P.cap_relocs) {
    // Capacity runs 256, 512, 1024 and so on. Both arrays grow together because index i describes
    // the same item in each.
    P.cap_relocs = P.cap_relocs ? 2 * P.cap_relocs : 256;
    P.relocs = static_cast<uint32_t*>(xrealloc(P.relocs, P.cap_relocs * sizeof(uint32_t)));
    P.reloc_groups = static_cast<uint16_t*>(xrealloc(P.reloc_groups, P.cap_relocs * sizeof(uint16_t)));
  }
  P.relocs[P.n_relocs] = item;
  P.reloc_groups[P.n_relocs++] = group;
}

static segment* segment_holding(uint32_t address) {
  for (int i = 0; i < P.n_segments; i++) {
    segment* s = &P.segments[i];
    // Comparing the distance rather than address + size keeps a segment ending at the top of the
    // 32-bit space working: 0xFFFFFF00 + 0x100 would wrap to 0. A segment of size 0 holds nothing,
    // and the first match wins.
    if (address >= s->address && address - s->address < s->size) return s;
  }
  return nullptr;
}

static void add_segment_reloc(segment* s, uint32_t offset) {
  if (s->n_relocs == s->cap_relocs) {
    s->cap_relocs += 500;
    s->relocs = static_cast<uint32_t*>(xrealloc(s->relocs, s->cap_relocs * sizeof(uint32_t)));
  }
  s->relocs[s->n_relocs++] = offset;
}

// {"text" 1, "_TEXT" 1, "ltext" 1, "data" 2, "bss" 2}, else 0: the group of an item of -8 -L.
static uint16_t reloc_group(const char* name) {
  static const struct { const char* name; uint16_t group; } groups[] = {
      {"text", 1}, {"_TEXT", 1}, {"ltext", 1}, {"data", 2}, {"bss", 2}};
  for (const auto& g : groups)
    if (strcmp(name, g.name) == 0) return g.group;
  return 0;
}

// Turns each item's offset into an image address and files it under the segment that holds it, or
// else in the run's common table. When neither applies the item is checked and then dropped.
static void reloc_record(const obj_record* r, uint32_t text_address) {
  const settings* s = &P.set;
  bool header_relocs = s->header601a || s->header32;
  obj_cursor c = obj_body(r);
  obj_reloc item;
  while (obj_next_reloc(&c, &item)) {
    uint8_t absolute = s->long_relocs ? 0x82 : 0x02;
    // Without the -P or -N header one item of another type ends the run; with a header such items
    // are skipped by the next line instead.
    if (!header_relocs && item.type != absolute) fatal(MSG_NOT_ABSOLUTE);
    if (header_relocs && item.type != 4) continue;
    // With no TEXT record read yet the base is 0, so the offset is taken as the address.
    uint32_t address = text_address + item.offset;
    // 0xFFFE is the last address at which a 16-bit word still ends below 0x10000. The test comes
    // before filing, so it also stops the run for an item that would be dropped.
    if (!s->long_relocs && address > 0xFFFE) fatal(MSG_IMAGE_TOO_BIG);
    // Segment tables hold offsets from the segment's start, while the common table holds full
    // addresses.
    if (segment* seg = segment_holding(address))
      add_segment_reloc(seg, address - seg->address);
    else if (s->relocate || header_relocs)
      add_reloc(address, s->group && s->long_relocs ? reloc_group(item.name) : 0);
  }
  // The loop also ends on a damaged body; c.bad tells that apart from a normal end.
  if (c.bad) fatal(MSG_INCOMPLETE_RECORD);
}

// ---- symbols ---------------------------------------------------------------

static void keep_symbol(symbol_list* list, const obj_sym* sym) {
  if (list->n == list->cap) {
    list->cap = list->cap ? 2 * list->cap : 64;
    list->items = static_cast<symbol*>(xrealloc(list->items, list->cap * sizeof(symbol)));
  }
  // Taken after the growth step, since xrealloc may move the array. The new slot holds
  // indeterminate bytes until it is assigned a fresh symbol.
  symbol* s = &list->items[list->n++];
  *s = symbol();
  s->value = sym->value;
  s->flags = sym->flags;
  s->selector = sym->selector;
  // Both strings are duplicated so that the list does not depend on the file buffer, which
  // read_object frees.
  s->psect = xstrdup(sym->psect);
  s->name = xstrdup(sym->name);
}

static void add_text_line(const char* line) {
  size_t n = strlen(line);
  // n_text_lines counts characters, not lines. Each append overwrites the previous terminating NUL
  // and writes a new one, so the text is a valid string after every call.
  P.text_lines = static_cast<char*>(xrealloc(P.text_lines, P.n_text_lines + n + 1));
  memcpy(P.text_lines + P.n_text_lines, line, n + 1);
  P.n_text_lines += n;
}

// Entry i of the name table fills P.well_known[i], so the table's order must match the WK_ indices
// used elsewhere. When a name occurs twice the later value stays.
static void well_known(const obj_sym* sym) {
  for (int i = 0; i < N_WELL_KNOWN; i++)
    if (strcmp(sym->name, WELL_KNOWN_NAMES[i]) == 0) P.well_known[i] = sym->value;
}

// A SYM entry: the well-known values, the place of the relocation table, the
// -MA line, the symbol file, and the list the -U, -UB and -P layouts write.
static void take_symbol(const obj_sym* sym) {
  well_known(sym);
  if (P.set.relocate && strcmp(sym->name, P.set.reloc_symbol) == 0) {
    P.reloc_place = sym->value;
    P.reloc_placed = true;
  }
  if (P.set.motorola_symbols) {
    // A symbol main at 0x1A0 gives "SA main 1A0 0 -17 1 1".
    char* line = xsprintf("SA %s %lX 0 -17 1 1\n", sym->name, static_cast<unsigned long>(sym->value));
    add_text_line(line);
    free(line);
  }
  // symfile is null without -S, and also with -P alone, where the symbols travel in the output.
  if (P.symfile) fprintf(P.symfile, "%04lx %s\n", static_cast<unsigned long>(sym->value), sym->name);
  keep_symbol(&P.symbols, sym);
}

// An XSYM entry (with a segment table): the well-known values, and the
// symbols of the segmented layouts.
static void take_xsymbol(const obj_sym* sym) {
  well_known(sym);
  if (P.set.segmented || P.set.x_machine) keep_symbol(&P.xsymbols, sym);
}

static void sym_record(const obj_record* r, bool xsym) {
  // The two record kinds have separate conditions: XSYM depends on keep_segments alone, SYM on any
  // of the options in symbols_needed.
  if (xsym ? !P.set.keep_segments : !symbols_needed()) return;
  obj_cursor c = obj_body(r);
  obj_sym sym;
  while (obj_next_sym(&c, &sym, xsym)) xsym ? take_xsymbol(&sym) : take_symbol(&sym);
  if (c.bad) fatal(MSG_INCOMPLETE_RECORD);
}

// ---- segments --------------------------------------------------------------

static bool is_code_segment(const char* name) {
  // Any single character before "text" also counts, as in "ltext". The name[0] test keeps an empty
  // name from being read past its NUL.
  return strcmp(name, "_TEXT") == 0 || strcmp(name, "text") == 0 || (name[0] && strcmp(name + 1, "text") == 0);
}

static void segment_record(const obj_record* r) {
  if (!P.set.keep_segments) return;
  obj_cursor c = obj_body(r);
  obj_segment e;
  while (obj_next_segment(&c, &e)) {
    // Tested before the slot is taken, so the table is never written past MAX_SEGMENTS.
    if (P.n_segments >= MAX_SEGMENTS) fatal(MSG_TOO_MANY_SEGMENTS);
    segment* s = &P.segments[P.n_segments++];
    s->size = e.length;
    s->address = e.load;
    s->value16 = e.selector;
    s->value32 = e.link;
    bool code = is_code_segment(e.name);
    s->kind = code ? 1 : 2;
    // A code segment gets 0x8008, "stack" 0x8010 and others 0x8000; a machine argument starting
    // with '3' then turns 0x8008 into 0x8048.
    s->flags = static_cast<uint16_t>((code ? 8 : 0) | (strcmp(e.name, "stack") == 0 ? 16 : 0) | 0x8000);
    if (P.set.x_machine && P.set.x_machine[0] == '3') s->flags |= 0x40;
  }
  if (c.bad) fatal(MSG_INCOMPLETE_RECORD);
}

// ---- the record loop -------------------------------------------------------

static void check_status(obj_status st, bool ended) {
  // No case needs a break, since each returns or ends in fatal, which does not return. Input that
  // stops before the END record is an error.
  switch (st) {
    case OBJ_OK: return;
    case OBJ_NO_MORE: if (ended) return; fatal(MSG_NO_END_RECORD);
    case OBJ_NO_END: fatal(MSG_NO_END_RECORD);
    case OBJ_SHORT_HEADER: fatal(MSG_NO_END_RECORD);
    case OBJ_BAD_TYPE: fatal(MSG_BAD_RECORD_TYPE);
    case OBJ_TOO_LONG: fatal(MSG_RECORD_TOO_LONG);
    case OBJ_SHORT_BODY: fatal(MSG_INCOMPLETE_RECORD);
  }
}

static void take_record(const obj_record* r, uint32_t* text_address) {
  obj_text text;
  obj_start start;
  obj_ident ident;
  bool ok = true;
  switch (r->type) {
    case rec::TEXT:
      // The address is remembered for the RELOC records that follow, and only when decoding
      // succeeded.
      if ((ok = obj_decode_text(r, &text))) {
        store_bytes(text.data, text.address, text.n_data);
        *text_address = text.address;
      }
      break;
    case rec::RELOC: reloc_record(r, *text_address); break;
    case rec::SYM: sym_record(r, false); break;
    case rec::XSYM: sym_record(r, true); break;
    case rec::START: if ((ok = obj_decode_start(r, &start))) P.start = start.address; break;
    case rec::SEGSTART: if ((ok = obj_decode_start(r, &start))) P.start_segment = start.address; break;
    case rec::IDENT:
      if ((ok = obj_decode_ident(r, &ident))) {
        // fill_byte uses this order as well, so pages created before an IDENT record keep the
        // pattern of the earlier order.
        P.order = ident.order;
        snprintf(P.machine, sizeof P.machine, "%s", ident.machine);
      }
      break;
    case rec::SEGMENT: segment_record(r); break;
    default: break;
  }
  // Only the decoding cases can clear ok; the record handlers called above report their own
  // damage.
  if (!ok) fatal(MSG_INCOMPLETE_RECORD);
}

// The -V orders: each byte position mirrored.
static obj_order reversed(const obj_order* o) {
  obj_order r;
  // Order {0,1,2,3} becomes {3,2,1,0}, and {2,3,0,1} becomes {1,0,3,2}.
  for (int k = 0; k < 4; k++) r.order4[k] = static_cast<uint8_t>(3 - o->order4[k]);
  for (int k = 0; k < 2; k++) r.order2[k] = static_cast<uint8_t>(1 - o->order2[k]);
  return r;
}

void read_object(const char* path) {
  uint8_t* data = nullptr;
  size_t size = 0;
  if (!os_read_file(path, &data, &size)) {
    msg_report(MSG_CANT_OPEN, "input", path);
    msg_exit(1);
  }
  msg_set_position(path, nullptr, nullptr, nullptr);
  // Set before the first record so that an object without IDENT also has an output order; the loop
  // repeats this after each IDENT. P.order itself is never reversed, because the fill pattern
  // follows it.
  P.out_order = P.set.reverse ? reversed(&P.order) : P.order;
  obj_reader r;
  obj_reader_init(&r, data, size, OBJ_BODY_MAX_TOOLS);
  obj_record rec;
  uint32_t text_address = 0;
  bool ended = false;
  while (!ended) {
    obj_status st = obj_read(&r, &rec);
    // Has to come before take_record, which relies on rec holding a complete record.
    check_status(st, ended);
    take_record(&rec, &text_address);
    ended = rec.type == rec::END;
    if (rec.type == rec::IDENT) P.out_order = P.set.reverse ? reversed(&P.order) : P.order;
  }
  msg_set_position(nullptr, nullptr, nullptr, nullptr);
  // Can go now: image bytes, symbol names and the machine name have all been copied out.
  free(data);
}
