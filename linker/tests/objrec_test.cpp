// Object records: every type written and read back in both byte orders, the
// exact bytes of the value orders, body limits, the open record, and the
// readers' behaviour on truncated and malformed bodies.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "objrec.h"

namespace {

// This expression has no EXPR_END. The range operator closes it, so the decoded length is all 10
// bytes: 4 for the symbol, 5 for the constant and 1 for the operator. The constant's bytes are raw
// and stay the same in both byte orders; the tests compare the length, not its value.
const uint8_t EXPR_RANGE_CHECK[] = {EXPR_SYMBOL, '_', 'x', 0, EXPR_CONST, 0, 0, 0, 9, EXPR_RANGE};
// Eight bytes: the psect operator with its NUL-ended name takes 6, operator 2 (high byte) 1 and
// EXPR_END 1. The decoded length counts the end byte too.
const uint8_t EXPR_HIGH[] = {EXPR_PSECT, 't', 'e', 'x', 't', 0, 2, EXPR_END};

// A module holding every record type once (SYM three times).
obj_bytes write_module(const obj_order* order) {
  // Without a file the writer gathers the module in w.bytes. The returned struct hands that buffer
  // to the caller, who releases it with obj_bytes_free.
  obj_writer w;
  obj_writer_init(&w, order);
  // IDENT goes first because the order and version it states apply to the records after it. Minor
  // 10 also checks that versions compare by their parts: 3.10 has to count as later than 3.5, or
  // the newest XPSECT fields and the FNCONF limit would not read back.
  obj_write_ident(&w, "PIC18", true, 3, 10);
  // Neighbouring obj_add_ calls of one type share an open record, and a call of another type
  // closes it. Both psects therefore land in a single PSECT record, as do the two relocations, the
  // three symbols and the four FNINFO entries further down.
  obj_add_psect(&w, PSECT_GLOBAL, "text");
  obj_add_psect(&w, PSECT_GLOBAL | PSECT_ABS, "abs");
  const uint8_t code[] = {0x12, 0x34, 0x56, 0x78};
  // The four bytes of the address all differ, so a swapped or misplaced byte changes the value
  // read back.
  obj_write_text(&w, 0x12345678, "text", code, sizeof code);
  obj_add_reloc(&w, 1, 0x22, "_main");
  obj_add_reloc_expr(&w, 2, 0x31, EXPR_HIGH, sizeof EXPR_HIGH);
  obj_add_sym(&w, 0xCAFE, SYM_GLOBAL, "text", "_main");
  obj_add_sym(&w, 0, SYM_GLOBAL | SYM_EXTERN, "", "_printf");
  obj_add_sym(&w, 0x10, SYM_LINE, "text", "12");
  obj_write_start(&w, 0x100, "init");
  obj_xpsect x;
  x.max_size = 0x8000;
  x.alignment = 2;
  x.selector = 7;
  x.space = 1;
  x.delta = 2;
  x.psect_type = 5;
  x.name = "text";
  x.class_name = "CODE";
  x.with = "other";
  obj_write_xpsect(&w, &x);
  obj_segment seg;
  seg.length = 0x40;
  seg.load = 0x200;
  seg.selector = 3;
  seg.link = 0x300;
  seg.name = "text";
  obj_add_segment(&w, &seg);
  obj_add_xsym(&w, 0xABCDEF01, SYM_GLOBAL, 9, "data", "_x");
  obj_add_signat(&w, 0x1234, "_main");
  obj_fninfo fn;
  fn.kind = FN_CALL;
  fn.name1 = "_main";
  fn.name2 = "_f";
  obj_add_fninfo(&w, &fn);
  // Each later kind starts from a fresh struct, so no name or value of the entry before it carries
  // over.
  fn = obj_fninfo{};
  fn.kind = FN_SIZE;
  fn.name1 = "_f";
  fn.value1 = 0x11223344;
  fn.value2 = 5;
  obj_add_fninfo(&w, &fn);
  fn = obj_fninfo{};
  fn.kind = FN_INDIR;
  fn.name1 = "_g";
  fn.value1 = 0xBEEF;
  obj_add_fninfo(&w, &fn);
  fn = obj_fninfo{};
  fn.kind = FN_ROOT;
  fn.name1 = "_h";
  obj_add_fninfo(&w, &fn);
  obj_fnconf conf;
  conf.psect = "cstack", conf.auto_prefix = "??", conf.arg_prefix = "?a";
  conf.has_limit = true, conf.limit = 0x1F;
  obj_write_fnconf(&w, &conf);
  obj_write_segstart(&w, 0x400, "vectors");
  obj_write_psectlim(&w, 0xFFFF, "text");
  obj_write_listreloc(&w, "a.rlf", "a.lst");
  obj_write_condexpr(&w, "  line", 6);
  obj_listfield lf;
  memcpy(lf.contents, "\x01\x02\x03\x04", 4);
  lf.offset = 1;
  lf.type = 0x22;
  lf.digits = 4;
  lf.expr.code = EXPR_HIGH;
  lf.expr.length = sizeof EXPR_HIGH;
  obj_write_listfield(&w, &lf);
  obj_write_condition(&w, EXPR_RANGE_CHECK, sizeof EXPR_RANGE_CHECK);
  // The second entry starts at 0x30000, which needs more than 16 bits and so shows that the start
  // is not cut to a word.
  obj_space used[2] = {{1, 0x10, 0x20}, {2, 0x30000, 0x40}};
  obj_write_spaceused(&w, used, 2);
  obj_write_spacelimit(&w, 1, 0xFFF);
  const char* group[] = {"_f", "_g"};
  obj_write_aligngroup(&w, 2, group, 2);
  obj_write_psectbound(&w, PSECT_ABS | PSECT_ABS_ADDRESSES, 0x100, 0x200, "bound", "RAM");
  obj_write_end(&w);
  obj_writer_finish(&w);
  EXPECT_FALSE(w.overflow);
  EXPECT_FALSE(w.failed);
  return w.bytes;
}

// Reads a module record by record into a vector.
std::vector<obj_record> read_all(const obj_bytes& b, obj_status* last) {
  // An obj_record holds its body by pointer, so b has to outlive the returned vector. The status
  // that ended the loop goes to *last: OBJ_NO_MORE after a proper END, another value for a damaged
  // module.
  obj_reader r;
  obj_reader_init(&r, b.data, b.n);
  std::vector<obj_record> out;
  obj_record rec;
  while ((*last = obj_read(&r, &rec)) == OBJ_OK) out.push_back(rec);
  return out;
}

// The parameter picks the byte order of the module under test: true for big-endian, false for
// little-endian.
class objrec_round_trip : public ::testing::TestWithParam<bool> {};

TEST_P(objrec_round_trip, every_record_type_reads_back) {
  const obj_order* order = GetParam() ? &OBJ_BIG_ENDIAN : &OBJ_LITTLE_ENDIAN;
  obj_bytes b = write_module(order);
  obj_status last;
  std::vector<obj_record> recs = read_all(b, &last);
  EXPECT_EQ(last, OBJ_NO_MORE);
  // The types in the order write_module writes them. The decoding below picks records by their
  // index in this list, so a record added in the middle of write_module shifts the indices after
  // it.
  const uint8_t want[] = {rec::IDENT, rec::PSECT, rec::TEXT, rec::RELOC, rec::SYM, rec::START, rec::XPSECT,
                          rec::SEGMENT, rec::XSYM, rec::SIGNAT, rec::FNINFO, rec::FNCONF, rec::SEGSTART,
                          rec::PSECTLIM, rec::LISTRELOC, rec::CONDEXPR, rec::LISTFIELD, rec::CONDITION,
                          rec::SPACEUSED, rec::SPACELIMIT, rec::ALIGNGROUP, rec::PSECTBOUND, rec::END};
  ASSERT_EQ(recs.size(), sizeof want);
  // Marks the types met, so that a type added to the format fails the loop below until
  // write_module writes one.
  bool seen[OBJ_TYPE_MAX + 1] = {};
  for (size_t i = 0; i < recs.size(); i++) {
    EXPECT_EQ(recs[i].type, want[i]) << i;
    EXPECT_TRUE(obj_check_body(&recs[i])) << obj_type_name(recs[i].type);
    // Each record carries the order and version in force when it was read, so it can be decoded
    // without the reader. The IDENT record itself already carries the values it states.
    EXPECT_EQ(memcmp(&recs[i].order, order, sizeof *order), 0);
    EXPECT_EQ(recs[i].version, obj_version(3, 10));
    seen[recs[i].type] = true;
  }
  for (int t = 1; t <= OBJ_TYPE_MAX; t++) EXPECT_TRUE(seen[t]) << obj_type_name(t);

  obj_ident id;
  ASSERT_TRUE(obj_decode_ident(&recs[0], &id));
  EXPECT_STREQ(id.machine, "PIC18");
  EXPECT_TRUE(id.has_version);
  EXPECT_EQ(id.major, 3);
  EXPECT_EQ(id.minor, 10);

  // The obj_next_ functions return false both at the clean end of a body and on a malformed entry.
  // Only c.bad tells the two apart, which is why it is checked after the last entry.
  obj_cursor c = obj_body(&recs[1]);
  obj_psect ps;
  ASSERT_TRUE(obj_next_psect(&c, &ps));
  EXPECT_EQ(ps.flags, PSECT_GLOBAL);
  EXPECT_STREQ(ps.name, "text");
  ASSERT_TRUE(obj_next_psect(&c, &ps));
  EXPECT_EQ(ps.flags, PSECT_GLOBAL | PSECT_ABS);
  EXPECT_FALSE(obj_next_psect(&c, &ps));
  EXPECT_FALSE(c.bad);

  obj_text t;
  ASSERT_TRUE(obj_decode_text(&recs[2], &t));
  EXPECT_EQ(t.address, 0x12345678u);
  EXPECT_STREQ(t.psect, "text");
  // TEXT stores no data count; it follows from the body length. Here the body has 13 bytes, less 4
  // for the address and 5 for "text" with its NUL, which leaves 4.
  ASSERT_EQ(t.n_data, 4);
  EXPECT_EQ(t.data[0], 0x12);

  c = obj_body(&recs[3]);
  obj_reloc rl;
  ASSERT_TRUE(obj_next_reloc(&c, &rl));
  EXPECT_EQ(rl.offset, 1);
  EXPECT_EQ(rl.type, 0x22);
  EXPECT_STREQ(rl.name, "_main");
  ASSERT_TRUE(obj_next_reloc(&c, &rl));
  EXPECT_EQ(rl.type, 0x31);
  ASSERT_EQ(rl.expr.length, sizeof EXPR_HIGH);
  EXPECT_EQ(memcmp(rl.expr.code, EXPR_HIGH, sizeof EXPR_HIGH), 0);
  // -1 means that the walk over the expression met no operator it does not know.
  EXPECT_EQ(rl.expr.unknown_op, -1);
  EXPECT_FALSE(obj_next_reloc(&c, &rl));

  c = obj_body(&recs[4]);
  obj_sym s;
  // The last argument chooses the entry layout: false for SYM, true for XSYM, which also has a
  // selector.
  ASSERT_TRUE(obj_next_sym(&c, &s, false));
  EXPECT_EQ(s.value, 0xCAFEu);
  EXPECT_EQ(s.flags, SYM_GLOBAL);
  EXPECT_STREQ(s.psect, "text");
  EXPECT_STREQ(s.name, "_main");
  ASSERT_TRUE(obj_next_sym(&c, &s, false));
  EXPECT_EQ(s.flags, SYM_GLOBAL | SYM_EXTERN);
  EXPECT_STREQ(s.psect, "");
  ASSERT_TRUE(obj_next_sym(&c, &s, false));
  EXPECT_STREQ(s.name, "12");
  EXPECT_FALSE(obj_next_sym(&c, &s, false));
  // The 8 is a 4-byte value, 2 bytes of flags and the NULs of two names; the rest is the letters
  // of the names. That gives 17 + 15 + 14 = 46 bytes, all in one record.
  EXPECT_EQ(recs[4].length, (8 + 4 + 5) + (8 + 0 + 7) + (8 + 4 + 2));

  obj_start st;
  ASSERT_TRUE(obj_decode_start(&recs[5], &st));
  EXPECT_EQ(st.address, 0x100u);
  EXPECT_STREQ(st.psect, "init");

  obj_xpsect x;
  ASSERT_TRUE(obj_decode_xpsect(&recs[6], &x));
  EXPECT_EQ(x.max_size, 0x8000u);
  EXPECT_EQ(x.alignment, 2);
  EXPECT_EQ(x.selector, 7);
  EXPECT_EQ(x.space, 1);
  EXPECT_EQ(x.delta, 2);
  EXPECT_EQ(x.psect_type, 5);
  EXPECT_STREQ(x.name, "text");
  EXPECT_STREQ(x.class_name, "CODE");
  EXPECT_STREQ(x.with, "other");

  c = obj_body(&recs[7]);
  obj_segment seg;
  ASSERT_TRUE(obj_next_segment(&c, &seg));
  EXPECT_EQ(seg.length, 0x40u);
  EXPECT_EQ(seg.load, 0x200u);
  EXPECT_EQ(seg.selector, 3);
  EXPECT_EQ(seg.link, 0x300u);
  EXPECT_EQ(recs[7].length, 17 + 4);

  c = obj_body(&recs[8]);
  ASSERT_TRUE(obj_next_sym(&c, &s, true));
  EXPECT_EQ(s.value, 0xABCDEF01u);
  EXPECT_EQ(s.selector, 9);
  EXPECT_STREQ(s.name, "_x");

  c = obj_body(&recs[9]);
  obj_signat sg;
  ASSERT_TRUE(obj_next_signat(&c, &sg));
  EXPECT_EQ(sg.signature, 0x1234);

  c = obj_body(&recs[10]);
  obj_fninfo fn;
  ASSERT_TRUE(obj_next_fninfo(&c, &fn));
  EXPECT_EQ(fn.kind, FN_CALL);
  EXPECT_STREQ(fn.name2, "_f");
  ASSERT_TRUE(obj_next_fninfo(&c, &fn));
  EXPECT_EQ(fn.kind, FN_SIZE);
  EXPECT_EQ(fn.value1, 0x11223344u);
  EXPECT_EQ(fn.value2, 5u);
  ASSERT_TRUE(obj_next_fninfo(&c, &fn));
  EXPECT_EQ(fn.kind, FN_INDIR);
  EXPECT_EQ(fn.value1, 0xBEEFu);
  ASSERT_TRUE(obj_next_fninfo(&c, &fn));
  EXPECT_EQ(fn.kind, FN_ROOT);
  EXPECT_STREQ(fn.name1, "_h");
  EXPECT_FALSE(obj_next_fninfo(&c, &fn));
  EXPECT_FALSE(c.bad);

  obj_fnconf conf;
  ASSERT_TRUE(obj_decode_fnconf(&recs[11], &conf));
  EXPECT_STREQ(conf.psect, "cstack");
  EXPECT_STREQ(conf.auto_prefix, "??");
  EXPECT_STREQ(conf.arg_prefix, "?a");
  EXPECT_TRUE(conf.has_limit);
  EXPECT_EQ(conf.limit, 0x1F);
  obj_record old = recs[11];    // up to version 3.3 no limit is read
  old.version = obj_version(3, 3);
  ASSERT_TRUE(obj_decode_fnconf(&old, &conf));
  // conf still holds has_limit from the decode above, so this passes only if the decoder clears
  // the field when it reads no limit.
  EXPECT_FALSE(conf.has_limit);
  // The three names with their NULs need 7 + 3 + 3 = 13 bytes, so 7 cannot hold them all.
  old.length = 7;               // a name cut short
  EXPECT_FALSE(obj_decode_fnconf(&old, &conf));
  obj_names2 n2;
  // SEGSTART has the same layout as START and shares its decoder.
  ASSERT_TRUE(obj_decode_start(&recs[12], &st));
  EXPECT_EQ(st.address, 0x400u);
  obj_psectlim pl;
  ASSERT_TRUE(obj_decode_psectlim(&recs[13], &pl));
  EXPECT_EQ(pl.limit, 0xFFFFu);
  EXPECT_STREQ(pl.name, "text");
  ASSERT_TRUE(obj_decode_names2(&recs[14], &n2));
  EXPECT_STREQ(n2.second, "a.lst");
  // CONDEXPR is bare text without a NUL, so the string is built from the body length.
  EXPECT_EQ(std::string(reinterpret_cast<const char*>(recs[15].body), recs[15].length), "  line");

  obj_listfield lf;
  ASSERT_TRUE(obj_decode_listfield(&recs[16], &lf));
  EXPECT_EQ(lf.contents[3], 4);
  EXPECT_EQ(lf.offset, 1);
  EXPECT_EQ(lf.type, 0x22);
  EXPECT_EQ(lf.digits, 4);
  EXPECT_EQ(lf.expr.length, sizeof EXPR_HIGH);

  obj_expr e;
  ASSERT_TRUE(obj_decode_condition(&recs[17], &e));
  EXPECT_EQ(e.length, sizeof EXPR_RANGE_CHECK);

  c = obj_body(&recs[18]);
  obj_space sp;
  // Both entries are read into the same struct, so the checks below see the second one.
  ASSERT_TRUE(obj_next_spaceused(&c, &sp));
  ASSERT_TRUE(obj_next_spaceused(&c, &sp));
  EXPECT_EQ(sp.space, 2);
  EXPECT_EQ(sp.start, 0x30000u);
  EXPECT_EQ(sp.length, 0x40u);
  ASSERT_TRUE(obj_decode_spacelimit(&recs[19], &sp));
  // For SPACELIMIT the decoder puts the limit in the start field of obj_space.
  EXPECT_EQ(sp.start, 0xFFFu);

  uint16_t group;
  // The decoder reads the group number and leaves the cursor on the first name. The names have no
  // count: they go on until the body ends.
  ASSERT_TRUE(obj_decode_aligngroup(&recs[20], &group, &c));
  EXPECT_EQ(group, 2);
  EXPECT_STREQ(cur_name(&c), "_f");
  EXPECT_STREQ(cur_name(&c), "_g");
  EXPECT_FALSE(obj_more(&c));

  obj_psectbound pb;
  ASSERT_TRUE(obj_decode_psectbound(&recs[21], &pb));
  // The first byte is the offset of the psect name: 1 for itself, 2 for the flags and 4 for each
  // bound make 11. A reader has to go by this byte and not by a fixed position, since a larger
  // offset is valid too.
  EXPECT_EQ(recs[21].body[0], 11);
  EXPECT_EQ(pb.flags, PSECT_ABS | PSECT_ABS_ADDRESSES);
  EXPECT_EQ(pb.low, 0x100u);
  EXPECT_EQ(pb.high, 0x200u);
  EXPECT_STREQ(pb.psect, "bound");
  EXPECT_STREQ(pb.class_name, "RAM");

  // Starts at 1, so that the 0 below can only come from the decoder.
  uint16_t end_value = 1;
  ASSERT_TRUE(obj_decode_end(&recs[22], &end_value));
  EXPECT_EQ(end_value, 0);
  // Freed last, since the records and the decoded names above point into these bytes.
  obj_bytes_free(&b);
}

INSTANTIATE_TEST_SUITE_P(orders, objrec_round_trip, ::testing::Values(false, true));

// The stored bytes of each width in both orders.
TEST(objrec_byte_orders, stored_bytes) {
  struct row {
    const obj_order* order;
    int width;
    uint32_t value;
    // Narrower rows leave the rest of the array zero; only the first width bytes are compared.
    uint8_t bytes[4];
  } rows[] = {
      {&OBJ_LITTLE_ENDIAN, 4, 0x11223344, {0x44, 0x33, 0x22, 0x11}},
      {&OBJ_BIG_ENDIAN, 4, 0x11223344, {0x11, 0x22, 0x33, 0x44}},
      {&OBJ_LITTLE_ENDIAN, 3, 0x112233, {0x33, 0x22, 0x11}},
      {&OBJ_BIG_ENDIAN, 3, 0x112233, {0x11, 0x22, 0x33}},
      {&OBJ_LITTLE_ENDIAN, 2, 0x1122, {0x22, 0x11}},
      {&OBJ_BIG_ENDIAN, 2, 0x1122, {0x11, 0x22}},
  };
  for (const row& r : rows) {
    // The filler shows a write past the field: after a 3-byte put of 0x112233 in little-endian
    // order the buffer must hold 33 22 11 EE.
    uint8_t buf[4] = {0xEE, 0xEE, 0xEE, 0xEE};
    if (r.width == 4) put_u32(r.order, buf, r.value);
    if (r.width == 3) put_u24(r.order, buf, r.value);
    if (r.width == 2) put_u16(r.order, buf, static_cast<uint16_t>(r.value));
    EXPECT_EQ(memcmp(buf, r.bytes, r.width), 0) << r.width;
    if (r.width < 4) {
      EXPECT_EQ(buf[r.width], 0xEE) << "wrote past a " << r.width << "-byte field";
    }
    uint32_t back = r.width == 4 ? get_u32(r.order, buf) : r.width == 3 ? get_u24(r.order, buf) : get_u16(r.order, buf);
    EXPECT_EQ(back, r.value);
  }
}

TEST(objrec_byte_orders, valid_orders) {
  // Little-endian is 0, 1, 2, 3 with 0, 1, and big-endian is the reverse of both. Using each index
  // once is not enough: 1, 0, 3, 2 is refused as well. An index such as 9 would reach outside a
  // 4-byte field.
  struct row {
    obj_order o;
    bool ok;
  } rows[] = {
      {{{0, 1, 2, 3}, {0, 1}}, true},  {{{3, 2, 1, 0}, {1, 0}}, true},  {{{0, 0, 2, 3}, {0, 1}}, false},
      {{{0, 1, 2, 3}, {1, 1}}, false}, {{{1, 0, 3, 2}, {0, 1}}, false}, {{{0, 1, 2, 9}, {0, 1}}, false},
  };
  for (const row& r : rows) EXPECT_EQ(obj_order_valid(&r.o), r.ok);
}

// A header and body of n bytes of the given type.
std::vector<uint8_t> raw_record(uint8_t type, size_t n, uint8_t fill = 'a') {
  // The header is the body length, low byte first, and then the type. The length leaves out these
  // three bytes: a body of 509 (0x1FD) gives FD 01.
  std::vector<uint8_t> v = {static_cast<uint8_t>(n & 0xFF), static_cast<uint8_t>(n >> 8), type};
  v.insert(v.end(), n, fill);
  return v;
}

TEST(objrec_reader, body_limits) {
  // Each limit is tried at its last good length and one byte above it. The limit belongs to the
  // reader, so a 512-byte body passes under the wider one and fails under the other.
  struct row {
    size_t n;
    uint16_t limit;
    obj_status want;
  } rows[] = {
      {509, OBJ_BODY_MAX, OBJ_OK},       {510, OBJ_BODY_MAX, OBJ_TOO_LONG},
      {512, OBJ_BODY_MAX_TOOLS, OBJ_OK}, {513, OBJ_BODY_MAX_TOOLS, OBJ_TOO_LONG},
  };
  for (const row& r : rows) {
    std::vector<uint8_t> v = raw_record(rec::CONDEXPR, r.n);
    obj_reader rd;
    obj_reader_init(&rd, v.data(), v.size(), r.limit);
    obj_record rec;
    EXPECT_EQ(obj_read(&rd, &rec), r.want) << r.n;
    if (r.want == OBJ_TOO_LONG) {
      // The refused length stays in the reader, where a caller can find it for its message.
      EXPECT_EQ(rd.bad_length, r.n);
    }
  }
}

// Empty input gives OBJ_NO_END, not a clean finish, because a module has to close with END. Types
// 0 and 24 lie just outside the valid range, and the row before last claims a body of 4 bytes but
// has 1.
TEST(objrec_reader, framing_failures) {
  struct row {
    std::vector<uint8_t> bytes;
    obj_status want;
  } rows[] = {
      {{}, OBJ_NO_END},
      {{5}, OBJ_SHORT_HEADER},
      {{5, 0}, OBJ_SHORT_HEADER},
      {{0, 0, 0}, OBJ_BAD_TYPE},
      {{0, 0, 24}, OBJ_BAD_TYPE},
      {{4, 0, rec::END, 0}, OBJ_SHORT_BODY},
      {{2, 0, rec::END, 0, 0}, OBJ_OK},
  };
  for (const row& r : rows) {
    obj_reader rd;
    obj_reader_init(&rd, r.bytes.data(), r.bytes.size());
    obj_record rec;
    EXPECT_EQ(obj_read(&rd, &rec), r.want);
    // Reading stops for good: a damaged module fails once, never again and again.
    if (r.want != OBJ_OK) {
      EXPECT_EQ(obj_read(&rd, &rec), OBJ_NO_MORE);
      // After damage and after END alike, later reads give OBJ_NO_MORE; the failed flag is what
      // still tells them apart.
      EXPECT_TRUE(rd.failed);
    }
  }
}

// Every truncation of a good module reads up to a clean failure, never past it.
TEST(objrec_reader, every_truncation) {
  for (int big = 0; big < 2; big++) {
    obj_bytes b = write_module(big ? &OBJ_BIG_ENDIAN : &OBJ_LITTLE_ENDIAN);
    // The cuts stop one byte short of the full module, so END is never whole and ended must stay
    // false. A cut between two records counts as a failure too, and a cut of 0 hands the reader an
    // empty buffer.
    for (size_t cut = 0; cut < b.n; cut++) {
      std::vector<uint8_t> copy(b.data, b.data + cut);   // exact size: the sanitizer sees any overrun
      obj_reader rd;
      obj_reader_init(&rd, copy.data(), copy.size());
      obj_record rec;
      obj_status s;
      while ((s = obj_read(&rd, &rec)) == OBJ_OK) obj_check_body(&rec);
      EXPECT_FALSE(rd.ended) << cut;
      EXPECT_NE(s, OBJ_OK);
    }
    obj_bytes_free(&b);
  }
}

// The reader stops after END: trailing bytes are never read as records.
TEST(objrec_reader, stops_after_end) {
  std::vector<uint8_t> v = {2, 0, rec::END, 0, 0, 0xFF, 0xFF, 0xFF};
  obj_reader rd;
  obj_reader_init(&rd, v.data(), v.size());
  obj_record rec;
  EXPECT_EQ(obj_read(&rd, &rec), OBJ_OK);
  EXPECT_EQ(obj_read(&rd, &rec), OBJ_NO_MORE);
  // 3 bytes of header and 2 of body: the position stays right behind END.
  EXPECT_EQ(rd.pos, 5u);
}

// Bodies whose names or entries run past the end are rejected.
TEST(objrec_decoders, malformed_bodies) {
  // The rows go straight to obj_check_body, without a reader. A body with no entries is good for a
  // list type such as SYM, while IDENT needs its 4 + 2 order bytes and a NUL-ended name, which may
  // be empty. The row number in a failure message counts from 0.
  struct row {
    uint8_t type;
    std::vector<uint8_t> body;
    bool ok;
  } rows[] = {
      {rec::SYM, {1, 0, 0, 0, 0x10, 0, 't', 0, '_', 'm'}, false},   // name without its NUL
      {rec::SYM, {1, 0, 0, 0, 0x10, 0, 't', 0, '_', 0, 1}, false},  // a second entry cut short
      {rec::SYM, {}, true},
      {rec::TEXT, {0, 0, 0}, false},
      {rec::TEXT, {0, 0, 0, 0, 0}, true},
      {rec::IDENT, {0, 1, 2, 3, 0, 1}, false},
      {rec::IDENT, {0, 1, 2, 3, 0, 1, 0}, true},
      {rec::IDENT, {0, 0, 0, 0, 0, 1, 0}, false},                   // unusable orders
      {rec::RELOC, {0, 0, 0x31, 3, 1, 2}, false},                   // constant cut short, no end
      {rec::RELOC, {0, 0, 0x31, 99, 0}, true},                      // unknown operator: a single byte
      {rec::FNINFO, {10, 'a', 0}, false},                           // unknown kind
      {rec::FNINFO, {8, 1, 2, 3}, true},
      {rec::FNINFO, {8, 1, 2}, false},
      {rec::PSECTBOUND, {11, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 'p', 0, 'c', 0}, true},
      {rec::PSECTBOUND, {14, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 'p', 0, 0}, true},
      {rec::PSECTBOUND, {3, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 'p', 0, 'c', 0}, false},   // name inside the fixed part
      {rec::PSECTBOUND, {40, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 'p', 0, 'c', 0}, false},  // name past the body
      {rec::XPSECT, {0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0}, false},
      {rec::SPACEUSED, {1, 0, 0, 0, 0, 0, 0, 0}, false},
      {rec::ALIGNGROUP, {1, 0, 'f', 0, 'g'}, false},
      {rec::END, {0}, false},
  };
  for (const row& r : rows) {
    // No IDENT is read here, so the order and version stay as obj_record sets them up.
    obj_record rec;
    rec.type = r.type;
    rec.length = static_cast<uint16_t>(r.body.size());
    std::vector<uint8_t> body = r.body;   // exact size
    rec.body = body.data();
    EXPECT_EQ(obj_check_body(&rec), r.ok) << obj_type_name(r.type) << " row " << (&r - rows);
  }
}

TEST(objrec_decoders, unknown_fninfo_kind_is_reported) {
  uint8_t body[] = {FN_CALL, 'a', 0, 'b', 0, 12};
  obj_record rec;
  rec.type = rec::FNINFO;
  rec.body = body;
  rec.length = sizeof body;
  obj_cursor c = obj_body(&rec);
  obj_fninfo fn;
  EXPECT_TRUE(obj_next_fninfo(&c, &fn));
  EXPECT_FALSE(obj_next_fninfo(&c, &fn));
  // The kind is stored even though the call fails, so that a caller can name it in its message.
  EXPECT_EQ(fn.kind, 12);
  EXPECT_TRUE(c.bad);
}

// Versions below 1.0, 1.1, 3.3, 3.4 and 3.5 read fewer XPSECT fields.
TEST(objrec_decoders, xpsect_by_version) {
  obj_writer w;
  obj_writer_init(&w, &OBJ_LITTLE_ENDIAN);
  obj_xpsect x;
  x.selector = 7;
  x.space = 1;
  // A stored 0 and a field that is not read both give a delta of 1, so the rows for 3.3 and 3.4
  // expect the same values.
  x.delta = 0;
  x.psect_type = 5;
  x.name = "p";
  x.class_name = "C";
  x.with = "q";
  obj_write_xpsect(&w, &x);
  obj_writer_finish(&w);
  obj_reader rd;
  obj_reader_init(&rd, w.bytes.data, w.bytes.n);
  obj_record rec;
  ASSERT_EQ(obj_read(&rd, &rec), OBJ_OK);
  struct row {
    uint16_t version;
    uint16_t selector;
    uint8_t type, space, delta;
    bool with;
  } rows[] = {
      {obj_version(0, 0), 0, 0, 0, 1, false}, {obj_version(1, 0), 7, 0, 0, 1, false},
      {obj_version(1, 1), 7, 5, 0, 1, false}, {obj_version(3, 3), 7, 5, 1, 1, false},
      {obj_version(3, 4), 7, 5, 1, 1, false}, {obj_version(3, 5), 7, 5, 1, 1, true},
  };
  for (const row& r : rows) {
    // The same bytes are decoded under each version. The class name must come out right each time,
    // so an older version has to pass over the fields it does not know without moving the names.
    rec.version = r.version;
    // A fresh struct for each row, so fields the version does not read show their defaults; a
    // missing with is null, not an empty string.
    obj_xpsect got;
    ASSERT_TRUE(obj_decode_xpsect(&rec, &got));
    EXPECT_EQ(got.selector, r.selector);
    EXPECT_EQ(got.psect_type, r.type);
    EXPECT_EQ(got.space, r.space);
    EXPECT_EQ(got.delta, r.delta);   // a stored 0 reads as 1
    EXPECT_EQ(got.with != nullptr, r.with);
    EXPECT_STREQ(got.class_name, "C");
  }
  obj_bytes_free(&w.bytes);
}

// An IDENT without version bytes is version 0.0.
TEST(objrec_decoders, ident_without_version) {
  obj_writer w;
  obj_writer_init(&w, &OBJ_BIG_ENDIAN);
  obj_write_ident(&w, "PIC18", false, 0, 0);
  obj_writer_finish(&w);
  obj_reader rd;
  obj_reader_init(&rd, w.bytes.data, w.bytes.n);
  obj_record rec;
  ASSERT_EQ(obj_read(&rd, &rec), OBJ_OK);
  obj_ident id;
  ASSERT_TRUE(obj_decode_ident(&rec, &id));
  EXPECT_FALSE(id.has_version);
  EXPECT_EQ(rec.version, 0);
  EXPECT_TRUE(rd.has_ident);
  // In big-endian order the first index is 3, so this shows that the reader took its order from
  // the IDENT.
  EXPECT_EQ(rd.order.order4[0], 3);
  obj_bytes_free(&w.bytes);
}

// Many entries fill the open record up to the limit and go on in the next.
TEST(objrec_writer, open_record_splits_at_the_limit) {
  obj_writer w;
  obj_writer_init(&w, &OBJ_LITTLE_ENDIAN);
  // An entry takes 20 to 22 bytes: 8 fixed, 4 for "text" and 8 to 10 for the name. Together they
  // need 4290 bytes, far more than one body of 509.
  const int n = 200;
  for (int i = 0; i < n; i++) obj_add_sym(&w, i, SYM_GLOBAL, "text", ("_symbol" + std::to_string(i)).c_str());
  obj_add_reloc(&w, 0, 0x22, "_x");   // another type flushes the open SYM record
  obj_writer_finish(&w);
  obj_reader rd;
  obj_reader_init(&rd, w.bytes.data, w.bytes.n);
  obj_record rec;
  int got = 0, records = 0;
  while (obj_read(&rd, &rec) == OBJ_OK) {
    if (rec.type != rec::SYM) {
      EXPECT_EQ(rec.type, rec::RELOC);
      continue;
    }
    records++;
    EXPECT_LE(rec.length, OBJ_BODY_MAX);
    // The last SYM record may be partly empty. A body holds fewer than 30 of these entries, so a
    // record that starts before entry n - 30 cannot be the last and has to be full.
    if (got < n - 30) {
      // 25 more bytes are at least as much as the longest entry (22), so a full record must go
      // over the limit with them. The first one, for example, holds 10 entries of 20 bytes and 14
      // of 21, in all 494, and 494 + 25 = 519.
      EXPECT_GT(rec.length + 8 + 5 + 12, OBJ_BODY_MAX) << "a record was flushed before it was full";
    }
    obj_cursor c = obj_body(&rec);
    obj_sym s;
    while (obj_next_sym(&c, &s, false)) EXPECT_EQ(s.value, static_cast<uint32_t>(got++));
    EXPECT_FALSE(c.bad);
  }
  EXPECT_EQ(got, n);
  EXPECT_GT(records, 1);
  obj_bytes_free(&w.bytes);
}

TEST(objrec_writer, body_over_the_limit_is_refused) {
  obj_writer w;
  obj_writer_init(&w, &OBJ_LITTLE_ENDIAN);
  // 4 bytes go to the address and 2 to "t" with its NUL, which leaves 503 for data.
  std::vector<uint8_t> data(OBJ_BODY_MAX - 4 - 2, 0);
  obj_write_text(&w, 0, "t", data.data(), data.size());   // exactly 509
  EXPECT_FALSE(w.overflow);
  // Claims 504 bytes of a 503-byte vector, so the test also relies on the writer refusing before
  // it copies.
  obj_write_text(&w, 0, "t", data.data(), data.size() + 1);
  EXPECT_TRUE(w.overflow);
  // The refused record is not counted; the one before it stays.
  EXPECT_EQ(w.count, 1u);
  obj_bytes_free(&w.bytes);
}

TEST(objrec_writer, writes_to_a_file) {
  FILE* f = tmpfile();
  ASSERT_NE(f, nullptr);
  obj_writer w;
  obj_writer_init(&w, &OBJ_LITTLE_ENDIAN, f);
  obj_write_ident(&w, "PIC18", false, 0, 0);
  obj_write_end(&w);
  obj_writer_finish(&w);
  EXPECT_FALSE(w.failed);
  // IDENT is a 3-byte header, 6 order bytes and "PIC18" with its NUL; END is a header and a 2-byte
  // value. Together they make 20 bytes.
  EXPECT_EQ(ftell(f), (3 + 6 + 6) + (3 + 2));
  fclose(f);
}

TEST(objrec_names, type_names) {
  EXPECT_STREQ(obj_type_name(rec::TEXT), "TEXT");
  EXPECT_STREQ(obj_type_name(rec::CONDEXPR), "CONDEXPR");
  EXPECT_STREQ(obj_type_name(rec::PSECTBOUND), "PSECTBOUND");
  // A type outside 1 to 23 gives "?" and not null, so the result can go straight into a message.
  EXPECT_STREQ(obj_type_name(0), "?");
  EXPECT_STREQ(obj_type_name(24), "?");
}

}  // namespace
