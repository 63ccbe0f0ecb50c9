// Object records: framing, byte orders, the bounds-checked body decoders and
// the record writer with its buffered open record. See objrec.h for the format.
#include "objrec.h"

#include <cstdlib>
#include <cstring>

#include "msg.h"
#include "objrec_msg_numbers.h"
#include "xalloc.h"

// Turns a run of bytes into typed object records and back. On the way in, obj_read checks each
// header, moves the reader on and stamps the record with the orders and version its module
// declared; a decoder then takes the fields through a cursor whose bad flag, once set, stays set.
// On the way out, fields gather in a body buffer with a similar overflow flag, and emit sends
// header and body to a file or to memory. Entry-type records share one open body in the writer, so
// obj_writer_finish must be called last to push out what is still waiting there.
static const char* const TYPE_NAMES[OBJ_TYPE_MAX + 1] = {
    "?",        "TEXT",     "PSECT",     "RELOC",     "SYM",        "START",      "END",        "IDENT",
    "XPSECT",   "SEGMENT",  "XSYM",      "SIGNAT",    "FNINFO",     "FNCONF",     "SEGSTART",   "PSECTLIM",
    "LISTRELOC", "CONDEXPR", "LISTFIELD", "CONDITION", "SPACEUSED", "SPACELIMIT", "ALIGNGROUP", "PSECTBOUND",
};

// Type 0 has a slot in the table only so that a type number can index it directly; the range test
// keeps every other number out.
const char* obj_type_name(int type) { return type >= 1 && type <= OBJ_TYPE_MAX ? TYPE_NAMES[type] : "?"; }

// ---- byte orders -----------------------------------------------------------

// The first of the three order4 entries that a 24-bit value uses.
static int first24(const obj_order* o) { return o->order4[0] == 0 ? 0 : 1; }

// Being a permutation is not enough. {0,3,1,2} uses each position once, but its 24-bit entries are
// 0, 3 and 1, and position 3 lies outside a 3-byte field, so it is refused. {3,2,1,0} passes,
// because first24 gives 1 and the entries are 2, 1 and 0.
bool obj_order_valid(const obj_order* o) {
  unsigned seen4 = 0, seen2 = 0;
  // A bit is set for each position named. {0,0,2,3} yields 0xD, not 0xF, so a duplicate shows up
  // as a missing bit; entries of 4 or more are skipped, which also bounds the shift.
  for (int k = 0; k < 4; k++)
    if (o->order4[k] < 4) seen4 |= 1u << o->order4[k];
  for (int k = 0; k < 2; k++)
    if (o->order2[k] < 2) seen2 |= 1u << o->order2[k];
  if (seen4 != 0xF || seen2 != 0x3) return false;
  for (int k = 0; k < 3; k++)
    if (o->order4[first24(o) + k] > 2) return false;
  return true;
}

// Positions are masked so that even an unchecked order never leaves the field.
uint32_t get_u32(const obj_order* o, const uint8_t* p) {
  // With order {3,2,1,0} and bytes 12 34 56 78, k = 0 takes p[3] = 0x78 as the lowest byte and k =
  // 3 takes p[0], giving 0x12345678. The cast before the shift keeps a byte of 0x80 or more out of
  // a signed int's sign bit.
  uint32_t v = 0;
  for (int k = 0; k < 4; k++) v |= static_cast<uint32_t>(p[o->order4[k] & 3]) << (8 * k);
  return v;
}

// Mirrors get_u32 with the same index, so a value written and read in one order comes back
// unchanged. All four bytes get set only when order4 is a permutation.
void put_u32(const obj_order* o, uint8_t* p, uint32_t v) {
  for (int k = 0; k < 4; k++) p[o->order4[k] & 3] = static_cast<uint8_t>(v >> (8 * k));
}

uint32_t get_u24(const obj_order* o, const uint8_t* p) {
  // With order {3,2,1,0}, entries 1 to 3 apply: bytes 01 02 03 are read from p[2], p[1] and p[0],
  // giving 0x010203.
  uint32_t v = 0;
  int first = first24(o);
  for (int k = 0; k < 3; k++) v |= static_cast<uint32_t>(p[o->order4[first + k] % 3]) << (8 * k);
  return v;
}

void put_u24(const obj_order* o, uint8_t* p, uint32_t v) {
  // The top eight bits of v are dropped: 0x01020304 in order {3,2,1,0} is stored as 02 03 04.
  int first = first24(o);
  for (int k = 0; k < 3; k++) p[o->order4[first + k] % 3] = static_cast<uint8_t>(v >> (8 * k));
}

uint16_t get_u16(const obj_order* o, const uint8_t* p) {
  return static_cast<uint16_t>(p[o->order2[0] & 1] | p[o->order2[1] & 1] << 8);
}

void put_u16(const obj_order* o, uint8_t* p, uint16_t v) {
  p[o->order2[0] & 1] = static_cast<uint8_t>(v);
  p[o->order2[1] & 1] = static_cast<uint8_t>(v >> 8);
}

// ---- reading ---------------------------------------------------------------

void obj_reader_init(obj_reader* r, const uint8_t* data, size_t size, uint16_t body_max) {
  *r = obj_reader{};
  // Only the pointer is kept. Record bodies, and the names and data decoded from them, point into
  // these bytes, so the bytes must outlive them all.
  r->data = data;
  r->size = size;
  r->body_max = body_max;
}

// The first good IDENT of the module fixes its orders and version.
static void take_ident(obj_reader* r, const obj_record* rec) {
  obj_ident id;
  // An IDENT that fails to decode leaves has_ident false, so a later good one can still set the
  // orders; after a good one, others change nothing. Until then records carry the little-endian
  // defaults and version 0.
  if (r->has_ident || !obj_decode_ident(rec, &id)) return;
  r->order = id.order;
  r->version = obj_version(id.major, id.minor);
  r->has_ident = true;
}

// Returns the status it was given so that a failing check can mark the reader and leave in one
// statement. The position is not moved.
static obj_status stop(obj_reader* r, obj_status s) {
  r->failed = true;
  return s;
}

obj_status obj_read(obj_reader* r, obj_record* out) {
  // Cannot wrap, since pos advances only past bytes already found to be present.
  size_t left = r->size - r->pos;
  // Must come before the test for left == 0: after an END that closes the data nothing is left,
  // and that would otherwise be taken for a missing END.
  if (r->ended || r->failed) return OBJ_NO_MORE;
  if (left == 0) return stop(r, OBJ_NO_END);
  if (left < OBJ_HEADER_SIZE) return stop(r, OBJ_SHORT_HEADER);
  const uint8_t* h = r->data + r->pos;
  // The header length is little-endian whatever orders the module declares: 2C 01 is 300.
  uint16_t n = static_cast<uint16_t>(h[0] | h[1] << 8);
  uint8_t type = h[2];
  if (type == 0 || type > OBJ_TYPE_MAX) {
    r->bad_type = type;
    return stop(r, OBJ_BAD_TYPE);
  }
  // Stored before both length checks so that obj_report_status can name it after either failure.
  r->bad_length = n;
  if (n > r->body_max) return stop(r, OBJ_TOO_LONG);
  // The subtraction is sound because left is at least 3 by now. With 10 bytes left, a body of 7
  // fits and one of 8 does not.
  if (left - OBJ_HEADER_SIZE < n) return stop(r, OBJ_SHORT_BODY);
  *out = obj_record{};
  out->type = type;
  out->length = n;
  out->body = h + OBJ_HEADER_SIZE;
  out->offset = r->pos;
  out->number = ++r->count;
  r->pos += OBJ_HEADER_SIZE + n;
  // Runs after body and length are set, since it decodes the record, and before the orders are
  // copied below, so that an IDENT already carries the orders it declares.
  if (type == rec::IDENT) take_ident(r, out);
  out->order = r->order;
  out->version = r->version;
  // Bytes after END are never looked at by this reader.
  if (type == rec::END) r->ended = true;
  return OBJ_OK;
}

// ---- the cursor ------------------------------------------------------------

obj_cursor obj_body(const obj_record* r) {
  // The cursor takes its own copy of the orders, so it does not depend on the record staying in
  // place, only on the bytes. An empty body gives p equal to end, which is not an error.
  obj_cursor c;
  c.p = r->body;
  c.end = r->body + r->length;
  c.order = r->order;
  return c;
}

// True when n more bytes lie inside the body; otherwise marks the cursor bad.
static bool has(obj_cursor* c, size_t n) {
  // One failure makes every later read fail too, even a shorter one that would fit. That lets
  // decoders read a row of fields without checks between them and test bad once at the end. The
  // position stays where the failure happened.
  if (c->bad || obj_left(c) < n) {
    c->bad = true;
    return false;
  }
  return true;
}

uint8_t cur_u8(obj_cursor* c) { return has(c, 1) ? *c->p++ : 0; }

// As in the other fixed-size readers, p moves only after the whole field is known to be inside, so
// no field is half consumed.
uint16_t cur_u16(obj_cursor* c) {
  if (!has(c, 2)) return 0;
  uint16_t v = get_u16(&c->order, c->p);
  c->p += 2;
  return v;
}

uint32_t cur_u24(obj_cursor* c) {
  if (!has(c, 3)) return 0;
  uint32_t v = get_u24(&c->order, c->p);
  c->p += 3;
  return v;
}

uint32_t cur_u32(obj_cursor* c) {
  if (!has(c, 4)) return 0;
  uint32_t v = get_u32(&c->order, c->p);
  c->p += 4;
  return v;
}

// The name is not copied: the result points at the body, which already holds the NUL. An empty
// name is valid and also gives \"\", so only bad tells it from a failure.
const char* cur_name(obj_cursor* c) {
  if (c->bad) return "";
  // The search stops at the end of the body, so a name cannot run on into the next record.
  const void* nul = memchr(c->p, 0, obj_left(c));
  if (!nul) {
    c->bad = true;
    return "";
  }
  const char* name = reinterpret_cast<const char*>(c->p);
  // Steps over the NUL as well, so \"ab\" uses three bytes.
  c->p = static_cast<const uint8_t*>(nul) + 1;
  return name;
}

void cur_skip(obj_cursor* c, size_t n) {
  if (has(c, n)) c->p += n;
}

// ---- decoders --------------------------------------------------------------

bool obj_decode_ident(const obj_record* r, obj_ident* out) {
  *out = obj_ident{};
  obj_cursor c = obj_body(r);
  // One check covers both copies below, which read c.p directly. The six order bytes are single
  // bytes, so they can be read before any order is known.
  if (!has(&c, 6)) return false;
  memcpy(out->order.order4, c.p, 4);
  memcpy(out->order.order2, c.p + 4, 2);
  c.p += 6;
  out->machine = cur_name(&c);
  // The version is optional: with fewer than two bytes left it stays absent, and a single stray
  // byte is ignored rather than refused.
  if (!c.bad && obj_left(&c) >= 2) {
    out->has_version = true;
    out->major = c.p[0];
    out->minor = c.p[1];
  }
  // out may already hold the rejected orders when this is false, so callers must go by the result.
  return !c.bad && obj_order_valid(&out->order);
}

bool obj_decode_text(const obj_record* r, obj_text* out) {
  *out = obj_text{};
  obj_cursor c = obj_body(r);
  out->address = cur_u32(&c);
  out->psect = cur_name(&c);
  // Everything after the name is data, with no count of its own. A 12-byte body with psect
  // \"text\" has 4 address bytes, 5 name bytes and so 3 data bytes; none at all is also accepted.
  out->data = c.p;
  out->n_data = static_cast<uint16_t>(obj_left(&c));
  return !c.bad;
}

// False means either the clean end of the body or a broken entry; the caller tells them apart by
// c->bad. The other obj_next_ functions follow the same rule.
bool obj_next_psect(obj_cursor* c, obj_psect* out) {
  if (!obj_more(c)) return false;
  out->flags = cur_u16(c);
  out->name = cur_name(c);
  return !c->bad;
}

// Operators that end an expression, and the operand each operator carries.
static bool is_single_op(uint8_t op) {
  // The gaps are codes that cur_expr handles elsewhere: 0 and 18 end the expression, 3 carries a
  // constant, and 16, 19 and 20 carry names. A new operator with an operand must stay out of these
  // ranges.
  return op == 1 || op == 2 || (op >= 4 && op <= 15) || op == 17 || (op >= 21 && op <= EXPR_ACCESS);
}

// An operator missing from this list would have the characters of its name read as further
// operators, and the end of the expression would be found in the wrong place.
static bool is_name_op(uint8_t op) {
  switch (op) {
    case EXPR_PSECT: case EXPR_TEXT: case EXPR_KNOWN: case EXPR_SYMBOL: case EXPR_PSECT_PCREL:
    case EXPR_SYMBOL_PCREL: case EXPR_PSECT_SEL: case EXPR_SYMBOL_SEL:
      return true;
    default:
      return false;
  }
}

bool cur_expr(obj_cursor* c, obj_expr* out) {
  *out = obj_expr{};
  // Points into the body; the operators are measured here, not copied or evaluated.
  out->code = c->p;
  // Each pass uses up at least one byte or marks the cursor bad, so the loop ends even without an
  // ending operator.
  for (;;) {
    uint8_t op = cur_u8(c);
    // Must precede the test for EXPR_END: a failed cur_u8 returns 0, which is that very code, and
    // a cut-off expression would pass as complete.
    if (c->bad) return false;
    if (op == EXPR_END || op == EXPR_RANGE) break;
    if (op == EXPR_CONST)
      cur_skip(c, 4);
    else if (is_name_op(op))
      cur_name(c);
    else if (!is_single_op(op) && out->unknown_op < 0)
      out->unknown_op = op;
    if (c->bad) return false;
  }
  // For the bytes 16 'a' 0, 3 with its 4-byte constant, 4 and 0, the length is 3 + 5 + 1 + 1 = 10.
  // In a RELOC body the next entry starts right there.
  out->length = static_cast<uint16_t>(c->p - out->code);
  return true;
}

bool obj_reloc_is_complex(uint8_t type) {
  // The low nibble plays no part: 0x31 counts as 0x30 and is complex, while 0xD1 is not.
  uint8_t kind = type & 0xF0;
  return kind == 0x30 || kind == 0x70 || kind == 0xF0;
}

bool obj_next_reloc(obj_cursor* c, obj_reloc* out) {
  if (!obj_more(c)) return false;
  *out = obj_reloc{};
  out->offset = cur_u16(c);
  out->type = cur_u8(c);
  // The type decides how the rest of the entry is laid out, so a wrong choice here would also
  // misplace every entry after it. The field of the other form keeps its default from the reset
  // above.
  if (obj_reloc_is_complex(out->type))
    cur_expr(c, &out->expr);
  else
    out->name = cur_name(c);
  return !c->bad;
}

bool obj_next_sym(obj_cursor* c, obj_sym* out, bool xsym) {
  if (!obj_more(c)) return false;
  *out = obj_sym{};
  out->value = cur_u32(c);
  out->flags = cur_u16(c);
  // The only difference between the two layouts. The wrong xsym flag shifts both names by two
  // bytes, so it must match the record type.
  if (xsym) out->selector = cur_u16(c);
  out->psect = cur_name(c);
  out->name = cur_name(c);
  return !c->bad;
}

bool obj_decode_start(const obj_record* r, obj_start* out) {
  obj_cursor c = obj_body(r);
  out->address = cur_u32(&c);
  out->psect = cur_name(&c);
  return !c.bad;
}

bool obj_decode_end(const obj_record* r, uint16_t* out) {
  obj_cursor c = obj_body(r);
  *out = cur_u16(&c);
  return !c.bad;
}

bool obj_decode_xpsect(const obj_record* r, obj_xpsect* out) {
  *out = obj_xpsect{};
  obj_cursor c = obj_body(r);
  // The fixed fields take 4 + 2 + 2 + 4 x 1 = 12 bytes, so none of the reads up to the name can
  // fail after this.
  if (!has(&c, OBJ_XPSECT_NAME_OFFSET)) return false;
  uint16_t v = r->version;
  out->max_size = cur_u32(&c);
  out->alignment = cur_u16(&c);
  uint16_t selector = cur_u16(&c);
  // Declarators are evaluated left to right, so space is read before delta.
  uint8_t space = cur_u8(&c), delta = cur_u8(&c);
  out->spare = cur_u8(&c);
  uint8_t type = cur_u8(&c);
  // The bytes sit at the same place in every version and are always consumed; the version only
  // decides whether a value is kept. A 3.3 module (0x0303) keeps space but leaves delta at its
  // default of 1.
  if (v >= obj_version(1, 0)) out->selector = selector;
  if (v >= obj_version(3, 3)) out->space = space;
  if (v >= obj_version(3, 4)) out->delta = delta == 0 ? 1 : delta;
  if (v >= obj_version(1, 1)) out->psect_type = type;
  out->name = cur_name(&c);
  // A missing class name stays null, which differs from one that is present but empty.
  if (obj_more(&c)) out->class_name = cur_name(&c);
  // Below 3.5 any bytes still left are ignored and do not make the record malformed.
  if (obj_more(&c) && v >= obj_version(3, 5)) out->with = cur_name(&c);
  return !c.bad;
}

bool obj_next_segment(obj_cursor* c, obj_segment* out) {
  if (!obj_more(c)) return false;
  out->length = cur_u32(c);
  out->load = cur_u32(c);
  out->selector = cur_u16(c);
  out->zero = cur_u16(c);
  out->link = cur_u32(c);
  out->name = cur_name(c);
  return !c->bad;
}

bool obj_next_signat(obj_cursor* c, obj_signat* out) {
  if (!obj_more(c)) return false;
  out->signature = cur_u16(c);
  out->name = cur_name(c);
  return !c->bad;
}

bool obj_next_fninfo(obj_cursor* c, obj_fninfo* out) {
  if (!obj_more(c)) return false;
  *out = obj_fninfo{};
  // Kept because FN_WORDS reads its first value from the kind byte itself, which cur_u8 has passed
  // by then.
  const uint8_t* entry = c->p;
  out->kind = cur_u8(c);
  switch (out->kind) {
    case FN_CALL: case FN_CALL2: case FN_BREAK:
      out->name1 = cur_name(c);
      out->name2 = cur_name(c);
      break;
    case FN_INDIR: case FN_INDIR2:
      out->name1 = cur_name(c);
      out->value1 = cur_u16(c);
      break;
    case FN_ADDR: case FN_ROOT:
      out->name1 = cur_name(c);
      break;
    case FN_SIZE:
      out->name1 = cur_name(c);
      out->value1 = cur_u32(c);
      out->value2 = cur_u32(c);
      break;
    case FN_WORDS:
      // A 4-byte entry read as two 16-bit values, the first including the kind.
      if (!has(c, 3)) break;
      // Little-endian bytes 08 01 34 12 give value1 = 0x0108 and value2 = 0x1234.
      out->value1 = get_u16(&c->order, entry);
      out->value2 = get_u16(&c->order, entry + 2);
      // Three, not four, because the kind byte has been consumed already.
      c->p += 3;
      break;
    default:
      // The size of an unknown kind cannot be told, so the start of the next entry is lost and the
      // walk has to stop.
      c->bad = true;
  }
  return !c->bad;
}

bool obj_decode_fnconf(const obj_record* r, obj_fnconf* out) {
  obj_cursor c = obj_body(r);
  out->psect = cur_name(&c);
  out->auto_prefix = cur_name(&c);
  out->arg_prefix = cur_name(&c);
  // The comparison is strict: 3.3 has no limit, 3.4 may have one. When the bytes are absent the
  // record is still good and limit is 0.
  out->has_limit = r->version > obj_version(3, 3) && obj_left(&c) >= 2;
  out->limit = out->has_limit ? cur_u16(&c) : 0;
  return !c.bad;
}

bool obj_decode_names2(const obj_record* r, obj_names2* out) {
  obj_cursor c = obj_body(r);
  out->first = cur_name(&c);
  out->second = cur_name(&c);
  return !c.bad;
}

bool obj_decode_psectlim(const obj_record* r, obj_psectlim* out) {
  obj_cursor c = obj_body(r);
  out->limit = cur_u32(&c);
  // Passes the 12 bytes between the limit and the name without interpreting them.
  cur_skip(&c, OBJ_PSECTLIM_NAME_OFFSET - 4);
  out->name = cur_name(&c);
  return !c.bad;
}

bool obj_decode_listfield(const obj_record* r, obj_listfield* out) {
  *out = obj_listfield{};
  obj_cursor c = obj_body(r);
  // Covers the four contents bytes, copied raw with no byte order applied, and the three
  // single-byte fields after them.
  if (!has(&c, 7)) return false;
  memcpy(out->contents, c.p, 4);
  c.p += 4;
  out->offset = cur_u8(&c);
  out->type = cur_u8(&c);
  out->digits = cur_u8(&c);
  return cur_expr(&c, &out->expr);
}

bool obj_decode_condition(const obj_record* r, obj_expr* out) {
  obj_cursor c = obj_body(r);
  return cur_expr(&c, out);
}

bool obj_next_spaceused(obj_cursor* c, obj_space* out) {
  if (!obj_more(c)) return false;
  out->space = cur_u8(c);
  out->start = cur_u32(c);
  out->length = cur_u32(c);
  return !c->bad;
}

bool obj_decode_spacelimit(const obj_record* r, obj_space* out) {
  *out = obj_space{};
  obj_cursor c = obj_body(r);
  out->space = cur_u8(&c);
  out->start = cur_u32(&c);
  return !c.bad;
}

bool obj_decode_aligngroup(const obj_record* r, uint16_t* group, obj_cursor* names) {
  *names = obj_body(r);
  *group = cur_u16(names);
  // True vouches for the group number only. The names are read later by the caller, who must check
  // names->bad once done.
  return !names->bad;
}

bool obj_decode_psectbound(const obj_record* r, obj_psectbound* out) {
  *out = obj_psectbound{};
  obj_cursor c = obj_body(r);
  out->name_offset = cur_u8(&c);
  out->flags = cur_u16(&c);
  out->low = cur_u32(&c);
  out->high = cur_u32(&c);
  // The psect name lies at its stated offset within the body, never inside
  // the fixed fields.
  if (c.bad || out->name_offset < OBJ_PSECTBOUND_NAME_OFFSET || out->name_offset >= r->length) return false;
  // Sets the cursor directly, without has(), so it relies on the range test just above. An offset
  // of 11 follows the fixed fields at once; a larger one skips the bytes between.
  c.p = r->body + out->name_offset;
  out->psect = cur_name(&c);
  out->class_name = cur_name(&c);
  return !c.bad;
}

// Walks the entries of a sequence record with one decoder.
template <typename T, typename F>
static bool walk_entries(const obj_record* r, F next) {
  // An empty body counts as well-formed. The entries themselves are thrown away; only the state of
  // the cursor matters.
  obj_cursor c = obj_body(r);
  T entry;
  while (next(&c, &entry)) {
  }
  return !c.bad;
}

bool obj_check_body(const obj_record* r) {
  switch (r->type) {
    case rec::TEXT: { obj_text t; return obj_decode_text(r, &t); }
    case rec::PSECT: return walk_entries<obj_psect>(r, obj_next_psect);
    case rec::RELOC: return walk_entries<obj_reloc>(r, obj_next_reloc);
    case rec::SYM:
      // The lambda supplies the xsym flag, because walk_entries calls its decoder with just the
      // cursor and the entry.
      return walk_entries<obj_sym>(r, [](obj_cursor* c, obj_sym* s) { return obj_next_sym(c, s, false); });
    case rec::XSYM:
      return walk_entries<obj_sym>(r, [](obj_cursor* c, obj_sym* s) { return obj_next_sym(c, s, true); });
    case rec::START: case rec::SEGSTART: { obj_start s; return obj_decode_start(r, &s); }
    case rec::END: { uint16_t v; return obj_decode_end(r, &v); }
    case rec::IDENT: { obj_ident id; return obj_decode_ident(r, &id); }
    case rec::XPSECT: { obj_xpsect x; return obj_decode_xpsect(r, &x); }
    case rec::SEGMENT: return walk_entries<obj_segment>(r, obj_next_segment);
    case rec::SIGNAT: return walk_entries<obj_signat>(r, obj_next_signat);
    case rec::FNINFO: return walk_entries<obj_fninfo>(r, obj_next_fninfo);
    case rec::FNCONF: { obj_fnconf f; return obj_decode_fnconf(r, &f); }
    case rec::LISTRELOC: { obj_names2 n; return obj_decode_names2(r, &n); }
    case rec::PSECTLIM: { obj_psectlim p; return obj_decode_psectlim(r, &p); }
    // The body is taken as free text with no structure to check.
    case rec::CONDEXPR: return true;
    case rec::LISTFIELD: { obj_listfield f; return obj_decode_listfield(r, &f); }
    case rec::CONDITION: { obj_expr e; return obj_decode_condition(r, &e); }
    case rec::SPACEUSED: return walk_entries<obj_space>(r, obj_next_spaceused);
    case rec::SPACELIMIT: { obj_space s; return obj_decode_spacelimit(r, &s); }
    case rec::ALIGNGROUP: {
      uint16_t group;
      obj_cursor names;
      if (!obj_decode_aligngroup(r, &group, &names)) return false;
      while (obj_more(&names)) cur_name(&names);
      return !names.bad;
    }
    case rec::PSECTBOUND: { obj_psectbound b; return obj_decode_psectbound(r, &b); }
    default: return false;
  }
}

// ---- messages --------------------------------------------------------------

void obj_report_status(const obj_reader* r, obj_status s) {
  // The type and length shown come from the reader, so pass the one whose obj_read returned s.
  switch (s) {
    case OBJ_OK: break;
    case OBJ_NO_MORE: break;
    case OBJ_NO_END: case OBJ_SHORT_HEADER: msg_report(MSG_OBJ_NO_END_RECORD); break;
    case OBJ_BAD_TYPE: msg_report(MSG_OBJ_UNKNOWN_TYPE, static_cast<int>(r->bad_type)); break;
    case OBJ_TOO_LONG: msg_report(MSG_OBJ_RECORD_TOO_LONG, OBJ_HEADER_SIZE, static_cast<int>(r->bad_length)); break;
    case OBJ_SHORT_BODY: msg_report(MSG_OBJ_END_OF_FILE); break;
  }
}

void obj_report_malformed(const obj_record* r) {
  msg_report(MSG_OBJ_INCOMPLETE_RECORD, static_cast<int>(r->type), static_cast<int>(r->length));
}

// ---- writing ---------------------------------------------------------------

void obj_bytes_add(obj_bytes* b, const void* data, size_t n) {
  if (b->n + n > b->cap) {
    // Doubles until the data fits: 1000 bytes used and 1500 added need 2500, so 1024 grows to
    // 4096. The buffer may move, so hold offsets into it rather than pointers.
    size_t cap = b->cap ? b->cap : 1024;
    while (cap < b->n + n) cap *= 2;
    b->data = static_cast<uint8_t*>(xrealloc(b->data, cap));
    b->cap = cap;
  }
  // Skipped for n = 0, when either pointer may be null, which memcpy does not allow.
  if (n) memcpy(b->data + b->n, data, n);
  b->n += n;
}

void obj_bytes_free(obj_bytes* b) {
  // The reset that follows leaves an empty buffer that can be filled or freed again.
  free(b->data);
  *b = obj_bytes{};
}

static bool body_room(obj_body_buf* b, size_t n) {
  // A field goes in whole or not at all. A shorter field after a dropped one can still be stored,
  // so the contents mean nothing once overflow is set; the functions that send a body check the
  // flag first.
  if (b->n + n > b->limit) {
    b->overflow = true;
    return false;
  }
  return true;
}

void body_u8(obj_body_buf* b, uint8_t v) {
  if (body_room(b, 1)) b->bytes[b->n++] = v;
}

void body_u16(obj_body_buf* b, uint16_t v) {
  if (!body_room(b, 2)) return;
  put_u16(&b->order, b->bytes + b->n, v);
  b->n += 2;
}

void body_u24(obj_body_buf* b, uint32_t v) {
  if (!body_room(b, 3)) return;
  put_u24(&b->order, b->bytes + b->n, v);
  b->n += 3;
}

void body_u32(obj_body_buf* b, uint32_t v) {
  if (!body_room(b, 4)) return;
  put_u32(&b->order, b->bytes + b->n, v);
  b->n += 4;
}

void body_bytes(obj_body_buf* b, const void* data, size_t n) {
  if (!body_room(b, n)) return;
  if (n) memcpy(b->bytes + b->n, data, n);
  // The cast loses nothing, since body_room has kept the sum within the 16-bit limit.
  b->n = static_cast<uint16_t>(b->n + n);
}

void body_name(obj_body_buf* b, const char* name) { body_bytes(b, name, strlen(name) + 1); }

void obj_writer_init(obj_writer* w, const obj_order* order, FILE* out) {
  *w = obj_writer{};
  w->order = *order;
  w->out = out;
  // Comes after the orders are set, because the open body copies them from the writer.
  obj_body_init(&w->open, w);
}

void obj_body_init(obj_body_buf* b, const obj_writer* w) {
  // The old bytes are not cleared; n alone says what counts. The limit comes from body_max, which
  // must not exceed the 512 bytes the buffer holds.
  b->n = 0;
  b->overflow = false;
  b->limit = w->body_max;
  b->order = w->order;
}

static void emit(obj_writer* w, uint8_t type, const uint8_t* body, uint16_t n) {
  // Low byte first, whatever the writer's orders are, to match what obj_read expects.
  uint8_t head[OBJ_HEADER_SIZE] = {static_cast<uint8_t>(n & 0xFF), static_cast<uint8_t>(n >> 8), type};
  w->count++;
  if (w->out) {
    // If the header falls short the body is not attempted. The failure is only noted in the
    // writer, so callers need to look at failed in the end.
    if (fwrite(head, 1, sizeof head, w->out) != sizeof head || (n && fwrite(body, 1, n, w->out) != n))
      w->failed = true;
    return;
  }
  obj_bytes_add(&w->bytes, head, sizeof head);
  obj_bytes_add(&w->bytes, body, n);
}

void obj_flush(obj_writer* w) {
  // An open record without bytes is dropped rather than written as an empty one.
  if (w->open_type && w->open.n) emit(w, w->open_type, w->open.bytes, w->open.n);
  w->open_type = 0;
  obj_body_init(&w->open, w);
}

void obj_write_record(obj_writer* w, uint8_t type, const uint8_t* body, uint16_t n) {
  // Entries gathered so far go out first, so records keep the order of the calls.
  obj_flush(w);
  if (n > w->body_max) {
    w->overflow = true;
    return;
  }
  emit(w, type, body, n);
}

void obj_write_body(obj_writer* w, uint8_t type, const obj_body_buf* b) {
  // Leaves before any flush: the broken body is dropped, and an open record stays open.
  if (b->overflow) {
    w->overflow = true;
    return;
  }
  obj_write_record(w, type, b->bytes, b->n);
}

void obj_append_entry(obj_writer* w, uint8_t type, const obj_body_buf* entry) {
  // An entry is never split. Since it fits an empty body by this test, the append below cannot
  // overflow after a flush.
  if (entry->overflow || entry->n > w->body_max) {
    w->overflow = true;
    return;
  }
  // With a limit of 509 and 500 bytes open, a 9-byte entry still joins, while a 10-byte one starts
  // a new record. When nothing is open, type 0 matches no real type, so the flush writes nothing
  // but prepares a fresh body.
  if (w->open_type != type || w->open.n + entry->n > w->body_max) obj_flush(w);
  w->open_type = type;
  body_bytes(&w->open, entry->bytes, entry->n);
}

void obj_writer_finish(obj_writer* w) {
  obj_flush(w);
  // Write errors can stay hidden in the stream's buffer until it is flushed. The file is left open
  // for the caller to close.
  if (w->out && fflush(w->out) != 0) w->failed = true;
}

// ---- one writer per record type --------------------------------------------

void obj_write_ident(obj_writer* w, const char* machine, bool has_version, uint8_t major, uint8_t minor) {
  obj_body_buf b;
  obj_body_init(&b, w);
  // Written as plain bytes in the order obj_decode_ident reads them, since a reader has no orders
  // yet at this point.
  body_bytes(&b, w->order.order4, 4);
  body_bytes(&b, w->order.order2, 2);
  body_name(&b, machine);
  if (has_version) {
    body_u8(&b, major);
    body_u8(&b, minor);
  }
  obj_write_body(w, rec::IDENT, &b);
}

void obj_write_text(obj_writer* w, uint32_t address, const char* psect, const uint8_t* data, size_t n) {
  obj_body_buf b;
  obj_body_init(&b, w);
  body_u32(&b, address);
  body_name(&b, psect);
  // Data that does not fit is not split over records; the whole record is dropped and overflow
  // set. With psect \"text\" and a limit of 509, at most 509 - 4 - 5 = 500 bytes fit, so callers
  // must cut longer data themselves.
  body_bytes(&b, data, n);
  obj_write_body(w, rec::TEXT, &b);
}

void obj_add_psect(obj_writer* w, uint16_t flags, const char* name) {
  // The entry is built apart from the open record, so one that is too long leaves the entries
  // already gathered intact.
  obj_body_buf b;
  obj_body_init(&b, w);
  body_u16(&b, flags);
  body_name(&b, name);
  obj_append_entry(w, rec::PSECT, &b);
}

void obj_add_reloc(obj_writer* w, uint16_t offset, uint8_t type, const char* name) {
  obj_body_buf b;
  obj_body_init(&b, w);
  body_u16(&b, offset);
  body_u8(&b, type);
  body_name(&b, name);
  obj_append_entry(w, rec::RELOC, &b);
}

void obj_add_reloc_expr(obj_writer* w, uint16_t offset, uint8_t type, const uint8_t* code, size_t n) {
  obj_body_buf b;
  obj_body_init(&b, w);
  body_u16(&b, offset);
  body_u8(&b, type);
  // The code must include its ending operator and type must be a complex one, as obj_next_reloc
  // relies on both to find the next entry. Neither is checked here.
  body_bytes(&b, code, n);
  obj_append_entry(w, rec::RELOC, &b);
}

void obj_add_sym(obj_writer* w, uint32_t value, uint16_t flags, const char* psect, const char* name) {
  obj_body_buf b;
  obj_body_init(&b, w);
  body_u32(&b, value);
  body_u16(&b, flags);
  body_name(&b, psect);
  body_name(&b, name);
  obj_append_entry(w, rec::SYM, &b);
}

void obj_add_xsym(obj_writer* w, uint32_t value, uint16_t flags, uint16_t selector, const char* psect,
                  const char* name) {
  obj_body_buf b;
  obj_body_init(&b, w);
  body_u32(&b, value);
  body_u16(&b, flags);
  body_u16(&b, selector);
  body_name(&b, psect);
  body_name(&b, name);
  obj_append_entry(w, rec::XSYM, &b);
}

static void write_address_name(obj_writer* w, uint8_t type, uint32_t address, const char* name) {
  obj_body_buf b;
  obj_body_init(&b, w);
  body_u32(&b, address);
  body_name(&b, name);
  obj_write_body(w, type, &b);
}

void obj_write_start(obj_writer* w, uint32_t address, const char* psect) {
  write_address_name(w, rec::START, address, psect);
}

void obj_write_segstart(obj_writer* w, uint32_t address, const char* psect) {
  write_address_name(w, rec::SEGSTART, address, psect);
}

void obj_write_end(obj_writer* w) {
  obj_body_buf b;
  obj_body_init(&b, w);
  body_u16(&b, 0);
  // Like every whole record, this flushes waiting entries first, so they land before the END.
  obj_write_body(w, rec::END, &b);
}

void obj_write_xpsect(obj_writer* w, const obj_xpsect* x) {
  obj_body_buf b;
  obj_body_init(&b, w);
  body_u32(&b, x->max_size);
  body_u16(&b, x->alignment);
  body_u16(&b, x->selector);
  body_u8(&b, x->space);
  body_u8(&b, x->delta);
  body_u8(&b, x->spare);
  body_u8(&b, x->psect_type);
  body_name(&b, x->name);
  // A with name needs a class name before it, even an empty one; otherwise the decoder would take
  // it for the class name. Such a class name reads back as \"\" and not as null.
  if (x->class_name || x->with) body_name(&b, x->class_name ? x->class_name : "");
  if (x->with) body_name(&b, x->with);
  obj_write_body(w, rec::XPSECT, &b);
}

void obj_add_segment(obj_writer* w, const obj_segment* s) {
  obj_body_buf b;
  obj_body_init(&b, w);
  body_u32(&b, s->length);
  body_u32(&b, s->load);
  body_u16(&b, s->selector);
  body_u16(&b, s->zero);
  body_u32(&b, s->link);
  body_name(&b, s->name);
  obj_append_entry(w, rec::SEGMENT, &b);
}

void obj_add_signat(obj_writer* w, uint16_t signature, const char* name) {
  obj_body_buf b;
  obj_body_init(&b, w);
  body_u16(&b, signature);
  body_name(&b, name);
  obj_append_entry(w, rec::SIGNAT, &b);
}

void obj_add_fninfo(obj_writer* w, const obj_fninfo* f) {
  obj_body_buf b;
  obj_body_init(&b, w);
  body_u8(&b, f->kind);
  switch (f->kind) {
    case FN_CALL: case FN_CALL2: case FN_BREAK:
      body_name(&b, f->name1);
      body_name(&b, f->name2);
      break;
    case FN_INDIR: case FN_INDIR2:
      body_name(&b, f->name1);
      // Only the low 16 bits are stored, matching the cur_u16 in the decoder.
      body_u16(&b, static_cast<uint16_t>(f->value1));
      break;
    case FN_ADDR: case FN_ROOT:
      body_name(&b, f->name1);
      break;
    case FN_SIZE:
      body_name(&b, f->name1);
      body_u32(&b, f->value1);
      body_u32(&b, f->value2);
      break;
    case FN_WORDS: {
      // Two 16-bit values over the 4-byte entry; the kind byte stays the
      // byte the first value's order puts at offset 0.
      uint8_t entry[4];
      put_u16(&w->order, entry, static_cast<uint16_t>(f->value1));
      put_u16(&w->order, entry + 2, static_cast<uint16_t>(f->value2));
      entry[0] = FN_WORDS;
      // Starts at entry + 1 because the kind byte went into the body before the switch.
      body_bytes(&b, entry + 1, 3);
      break;
    }
    default:
      b.overflow = true;   // no such kind: nothing is written
  }
  obj_append_entry(w, rec::FNINFO, &b);
}

void obj_write_fnconf(obj_writer* w, const obj_fnconf* f) {
  obj_body_buf b;
  obj_body_init(&b, w);
  body_name(&b, f->psect);
  body_name(&b, f->auto_prefix);
  body_name(&b, f->arg_prefix);
  if (f->has_limit) body_u16(&b, f->limit);
  obj_write_body(w, rec::FNCONF, &b);
}

void obj_write_psectlim(obj_writer* w, uint32_t limit, const char* name) {
  obj_body_buf b;
  obj_body_init(&b, w);
  // Fills bytes 4 to 15, so that the name starts at offset 16, where the decoder looks for it.
  static const uint8_t zeros[OBJ_PSECTLIM_NAME_OFFSET - 4] = {};
  body_u32(&b, limit);
  body_bytes(&b, zeros, sizeof zeros);
  body_name(&b, name);
  obj_write_body(w, rec::PSECTLIM, &b);
}

void obj_write_listreloc(obj_writer* w, const char* records_file, const char* listing_file) {
  obj_body_buf b;
  obj_body_init(&b, w);
  body_name(&b, records_file);
  body_name(&b, listing_file);
  obj_write_body(w, rec::LISTRELOC, &b);
}

void obj_write_condexpr(obj_writer* w, const char* text, size_t n) {
  obj_body_buf b;
  obj_body_init(&b, w);
  // No NUL is added; the record length alone marks the end of the text.
  body_bytes(&b, text, n);
  obj_write_body(w, rec::CONDEXPR, &b);
}

void obj_write_listfield(obj_writer* w, const obj_listfield* f) {
  obj_body_buf b;
  obj_body_init(&b, w);
  body_bytes(&b, f->contents, 4);
  body_u8(&b, f->offset);
  body_u8(&b, f->type);
  body_u8(&b, f->digits);
  // expr.length must count the ending operator, as cur_expr does, or the record will not decode.
  body_bytes(&b, f->expr.code, f->expr.length);
  obj_write_body(w, rec::LISTFIELD, &b);
}

void obj_write_condition(obj_writer* w, const uint8_t* code, size_t n) {
  obj_body_buf b;
  obj_body_init(&b, w);
  body_bytes(&b, code, n);
  obj_write_body(w, rec::CONDITION, &b);
}

// SPACEUSED entries go out in as many records as the body limit needs.
void obj_write_spaceused(obj_writer* w, const obj_space* entries, size_t n) {
  obj_body_buf b;
  obj_body_init(&b, w);
  for (size_t i = 0; i < n; i++) {
    // An entry takes 1 + 4 + 4 = 9 bytes. With a limit of 509, 56 entries fill 504 bytes and the
    // next one would reach 513, so it opens a new record.
    if (b.n + 9 > w->body_max) {
      obj_write_body(w, rec::SPACEUSED, &b);
      obj_body_init(&b, w);
    }
    body_u8(&b, entries[i].space);
    body_u32(&b, entries[i].start);
    body_u32(&b, entries[i].length);
  }
  // Writes the last, partly filled record; with n = 0 there is none.
  if (b.n) obj_write_body(w, rec::SPACEUSED, &b);
}

void obj_write_spacelimit(obj_writer* w, uint8_t space, uint32_t limit) {
  obj_body_buf b;
  obj_body_init(&b, w);
  body_u8(&b, space);
  body_u32(&b, limit);
  obj_write_body(w, rec::SPACELIMIT, &b);
}

void obj_write_aligngroup(obj_writer* w, uint16_t group, const char* const* names, size_t n) {
  obj_body_buf b;
  obj_body_init(&b, w);
  body_u16(&b, group);
  // All names must fit in one body. If one does not, the whole group is dropped and overflow is
  // set.
  for (size_t i = 0; i < n; i++) body_name(&b, names[i]);
  obj_write_body(w, rec::ALIGNGROUP, &b);
}

void obj_write_psectbound(obj_writer* w, uint16_t flags, uint32_t low, uint32_t high, const char* psect,
                          const char* class_name) {
  obj_body_buf b;
  obj_body_init(&b, w);
  // The fixed fields take 1 + 2 + 4 + 4 = 11 bytes, so the name follows them at once. Adding a
  // field here means changing this offset too.
  body_u8(&b, OBJ_PSECTBOUND_NAME_OFFSET);
  body_u16(&b, flags);
  body_u32(&b, low);
  body_u32(&b, high);
  body_name(&b, psect);
  body_name(&b, class_name);
  obj_write_body(w, rec::PSECTBOUND, &b);
}
