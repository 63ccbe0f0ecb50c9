// Unit tables of the converter's shared parts: byte order, LEB128 and hex
// text; type chains, their hash and structural equality (self-referencing
// structures included); the choice of machine and its sizes; the model's
// post-processing; format keys.
#include <gtest/gtest.h>

#include <cstring>
#include <unistd.h>
#include <string>
#include <vector>

#include "msg.h"
#include "test_support.h"
#include "vantrel.h"
#include "xalloc.h"

namespace {

// Quiet sends each test's messages to the capture vector and empties it first, so a test sees only
// its own. TearDown takes the sink away again because the fatal tests at the end match text on
// stderr, which a captured message would not reach.
struct Quiet : ::testing::Test {
  void SetUp() override {
    msg_init();
    msg_set_sink(capture);
    messages.clear();
  }
  void TearDown() override { msg_set_sink(nullptr); }
};

// The number is searched with its brackets, so 103 does not match a message that carries (1037).
// It looks through everything since the last clear, so a loop over rows has to clear the messages
// itself.
bool said(int number) {
  std::string tag = "(" + std::to_string(number) + ")";
  for (const std::string& m : messages)
    if (m.find(tag) != std::string::npos) return true;
  return false;
}

// Copies the half-open range from..to; a put function's advanced pointer can serve as the end
// directly.
std::vector<uint8_t> bytes_of(const uint8_t* from, const uint8_t* to) { return std::vector<uint8_t>(from, to); }

// ---- byte order, LEB128, hex text -------------------------------------------------

TEST(ByteOrder, PutAndGetInBothOrders) {
  uint8_t b[8];
  byte_order = 0;
  put_u32(b, 0x12345678);
  EXPECT_EQ(bytes_of(b, b + 4), (std::vector<uint8_t>{0x78, 0x56, 0x34, 0x12}));
  byte_order = 1;
  put_u32(b, 0x12345678);
  EXPECT_EQ(bytes_of(b, b + 4), (std::vector<uint8_t>{0x12, 0x34, 0x56, 0x78}));
  // Still high byte first. The eight bytes stay in b, and the reads below go over these same bytes
  // in both orders.
  put_u64(b, 0x0102030405060708ull);
  EXPECT_EQ(bytes_of(b, b + 8), (std::vector<uint8_t>{1, 2, 3, 4, 5, 6, 7, 8}));
  EXPECT_EQ(get_u64(b), 0x0102030405060708ull);
  EXPECT_EQ(get_u16(b), 0x0102);
  // The bytes are not rewritten, only the global order changes, so the value comes back reversed.
  // The test also ends with order 0, since byte_order is shared with the tests that run after it.
  byte_order = 0;
  EXPECT_EQ(get_u64(b), 0x0807060504030201ull);
  // The put functions return the address just past what they wrote, which lets calls be chained.
  EXPECT_EQ(put_u16(b, 0xABCD), b + 2);
  EXPECT_EQ(get_u16(b), 0xABCD);
}

// Each value is written, compared byte for byte and read back. 624485 is 0x98765: its 7-bit
// groups, lowest first, are 65, 0E and 26, and the first two carry the 0x80 continuation bit.
// Signed 64 needs a second byte because 0x40 alone has the sign bit set and reads as -64.
TEST(Leb128, Table) {
  struct row {
    bool is_signed;
    int64_t value;
    std::vector<uint8_t> bytes;
  };
  const row rows[] = {
      {false, 127, {0x7F}}, {false, 128, {0x80, 0x01}}, {false, 624485, {0xE5, 0x8E, 0x26}},
      {true, -1, {0x7F}},   {true, 64, {0xC0, 0x00}},   {true, -64, {0x40}},
      {true, 63, {0x3F}},   {true, -129, {0xFF, 0x7E}},
  };
  for (const row& r : rows) {
    uint8_t buf[16];
    uint8_t* p = buf;
    int n = r.is_signed ? put_sleb128(&p, r.value) : put_uleb128(&p, static_cast<uint64_t>(r.value));
    EXPECT_EQ(bytes_of(buf, p), r.bytes) << r.value;
    // The put functions return the number of bytes after the first, not the length: 0 for a
    // one-byte value, 2 for 624485.
    EXPECT_EQ(n, static_cast<int>(r.bytes.size()) - 1) << r.value;
    const uint8_t* q = buf;
    // Starts false here and true in the cut case below, so in both cases the reader itself must
    // have set the flag.
    bool ok = false;
    int64_t back = r.is_signed ? get_sleb128(&q, p, &ok) : static_cast<int64_t>(get_uleb128(&q, p, &ok));
    EXPECT_TRUE(ok);
    EXPECT_EQ(back, r.value);
    EXPECT_EQ(q, p);
  }
  // Both bytes announce another one, so the value never ends. The reader must report failure and
  // leave the pointer at the limit, not past it.
  const uint8_t cut[] = {0x80, 0x80};
  const uint8_t* q = cut;
  bool ok = true;
  get_uleb128(&q, cut + 2, &ok);
  EXPECT_FALSE(ok);
  EXPECT_EQ(q, cut + 2);
}

// 0xFFFF marks text that is not hex; it lies outside the range of a digit or a byte, so it cannot
// be mistaken for a value. "A" fails as a byte because the terminator stands where the second
// digit should be.
TEST(HexText, DigitsBytesWords) {
  EXPECT_EQ(hex_byte("1G"), 0xFFFFu);
  EXPECT_EQ(hex_byte("a5"), 0xA5u);
  EXPECT_EQ(hex_byte("A"), 0xFFFFu);
  EXPECT_EQ(hex_word("12aB"), 0x12ABu);
  EXPECT_EQ(hex_digit("f"), 15u);
  EXPECT_EQ(hex_digit("g"), 0xFFFFu);
  // The result points into the searched text and so keeps that text's own case.
  EXPECT_STREQ(strstr_nocase("Hello World", "wOR"), "World");
  EXPECT_EQ(strstr_nocase("Hello", "xyz"), nullptr);
  EXPECT_EQ(strstr_nocase(nullptr, "x"), nullptr);
  EXPECT_STREQ(strchr_nocase("abcABC", 'C'), "cABC");
}

// The replacement applies to a leading path_from and compares case exactly, so the path with a
// small c: comes back unchanged. With both settings null, paths pass through.
TEST(HexText, PathSubstitution) {
  run.path_from = "C:\\src";
  run.path_to = "D:\\work";
  EXPECT_STREQ(path_subst("C:\\src\\main.c"), "D:\\work\\main.c");
  EXPECT_STREQ(path_subst("c:\\src\\main.c"), "c:\\src\\main.c");
  // run is global, so the pair is cleared here for the tests that follow as well as for the last
  // check.
  run.path_from = run.path_to = nullptr;
  EXPECT_STREQ(path_subst("C:\\src\\main.c"), "C:\\src\\main.c");
}

TEST(HexText, DumpLayout) {
  char* text = nullptr;
  size_t size = 0;
  FILE* out = open_memstream(&text, &size);
  const uint8_t data[] = {'A', 'B', 0x00, 0x7F, 'z'};
  hex_dump(out, 0x10, 4, data, sizeof data, "%04lX:", true);
  // open_memstream guarantees the buffer and its size only after a flush or close, so the stream
  // is closed before the text is compared. The buffer then belongs to the test, which frees it.
  fclose(out);
  // Four bytes a row, starting at address 0x10. The short last row is padded by three blanks for
  // each of its three missing bytes, so its text column lines up; 00 and 7F print as dots.
  EXPECT_STREQ(text, "0010: 41 42 00 7F AB..\n0014: 7A          z\n");
  free(text);
}

// ---- type chains -------------------------------------------------------------------

type_elem tag(scope_node* n) {
  type_elem e;
  // Every node kind except SK_ENUM becomes a TK_STRUCT element. The element only points at the
  // node, so two chains can share one structure.
  e.kind = n->kind == SK_ENUM ? TK_ENUM : TK_STRUCT;
  e.node = n;
  return e;
}
// Makes a structure node with its size given by hand. member() neither checks nor updates that
// size, so the caller must keep the offsets and the total in step.
scope_node* structure(const char* tag_text, uint32_t size) {
  scope_node* s = scope_new(tag_text, SK_STRUCT, 0);
  s->tag_text = xstrdup(tag_text);
  s->struct_size = size;
  s->has_members = true;
  return s;
}
void member(scope_node* s, const char* name, type_chain* t, uint32_t size, uint32_t offset) {
  struct_member m;
  m.name = xstrdup(name);
  m.type = t;
  m.size = size;
  m.offset = offset;
  s->members.push_back(m);
}
// struct <tag> { struct <tag> *next; int v; }
scope_node* self_list(const char* tag_text) {
  // The node has to exist before its first member, because that member's chain refers back to it.
  // Chains run from the base type outwards: structure first, then pointer, reads as pointer to the
  // structure.
  scope_node* s = structure(tag_text, 4);
  member(s, "next", chain({tag(s), derived(TK_POINTER)}), 2, 0);
  member(s, "v", chain({basic(BC_SIGNED, 2)}), 2, 2);
  return s;
}

// The hash only narrows a search and type_equal decides, returning 0 for equal. Arrays of 4 and 5
// share a hash but are not equal, so a lookup that trusted the hash alone would confuse them. A
// qualifier does change the hash.
TEST_F(Quiet, TypeChainHashAndEquality) {
  type_chain* int_ptr_a = chain({basic(BC_SIGNED, 2), derived(TK_POINTER)});
  type_chain* int_ptr_b = chain({basic(BC_SIGNED, 2), derived(TK_POINTER)});
  type_chain* arr4 = chain({basic(BC_SIGNED, 2), derived(TK_ARRAY, 4)});
  type_chain* arr5 = chain({basic(BC_SIGNED, 2), derived(TK_ARRAY, 5)});
  type_chain* const_int = chain({basic(BC_SIGNED, 2), derived(TK_QUALIFIER, 0x80000)});
  type_chain* plain_int = chain({basic(BC_SIGNED, 2)});
  struct row {
    type_chain* a;
    type_chain* b;
    bool same_hash;
    bool equal;
  };
  const row rows[] = {
      {int_ptr_a, int_ptr_b, true, true},
      {arr4, arr5, true, false},
      {const_int, plain_int, false, false},
  };
  for (const row& r : rows) {
    EXPECT_EQ(type_hash(r.a) == type_hash(r.b), r.same_hash);
    EXPECT_EQ(type_equal(r.a, r.b) == 0, r.equal);
  }
  EXPECT_EQ(type_hash(plain_int), 1u + 2u);
  // The plain int hashes to 3; the pointer element moves that up by a factor of 256 and adds 3
  // more, giving 771.
  EXPECT_EQ(type_hash(int_ptr_a), 3u * 256 + 3u);
}

TEST_F(Quiet, StructEquality) {
  scope_node* a = structure("S1", 4);
  member(a, "x", chain({basic(BC_SIGNED, 2)}), 2, 0);
  member(a, "y", chain({basic(BC_SIGNED, 2)}), 2, 2);
  scope_node* b = structure("S1", 4);
  member(b, "x", chain({basic(BC_SIGNED, 2)}), 2, 0);
  member(b, "y", chain({basic(BC_SIGNED, 2)}), 2, 2);
  scope_node* other_tag = structure("S2", 4);
  member(other_tag, "x", chain({basic(BC_SIGNED, 2)}), 2, 0);
  member(other_tag, "y", chain({basic(BC_SIGNED, 2)}), 2, 2);
  // Two members of one inner structure type, against a copy whose members
  // use a separate, identical inner structure, or the very same one.
  scope_node* inner = structure("S9", 2);
  member(inner, "c", chain({basic(BC_SIGNED, 2)}), 2, 0);
  scope_node* inner_copy = structure("S9", 2);
  member(inner_copy, "c", chain({basic(BC_SIGNED, 2)}), 2, 0);
  // Each call builds a new outer structure around the node it is given, so the last row compares
  // two different outer nodes that share one inner node.
  auto pair_of = [](scope_node* in) {
    scope_node* o = structure("S8", 4);
    member(o, "p", chain({tag(in)}), 2, 0);
    member(o, "q", chain({tag(in)}), 2, 2);
    return o;
  };
  struct row {
    scope_node* a;
    scope_node* b;
    bool equal;
  };
  // Equality looks at the tag as well as the members, so S1 and S2 differ. Two self-referencing
  // lists built alike count as different, and the comparison must still come to an end on their
  // cycle.
  const row rows[] = {
      {a, b, true},
      {a, other_tag, false},
      {self_list("L"), self_list("L"), false},
      {pair_of(inner), pair_of(inner_copy), false},
      {pair_of(inner), pair_of(inner), true},
  };
  for (const row& r : rows) {
    type_chain* ca = chain({tag(r.a)});
    type_chain* cb = chain({tag(r.b)});
    EXPECT_EQ(type_equal(ca, cb) == 0, r.equal) << r.a->name << " " << r.b->name;
    // Holds for every row, the unequal ones included: the hash does not tell these structures
    // apart, not even by tag, and type_equal has to.
    EXPECT_EQ(type_hash(ca), type_hash(cb));
  }
}

// chain() calls type_chain_grow before every append, yet three elements leave the capacity at 3:
// it adds room only when the chain is full. The fourth call goes to 6 and moves the elements, so a
// pointer into elems must not be kept across a grow.
TEST_F(Quiet, TypeChainGrowsByThree) {
  type_chain* c = chain({basic(BC_SIGNED, 2), derived(TK_POINTER), derived(TK_POINTER)});
  EXPECT_EQ(c->capacity, 3u);
  type_elem* old = c->elems;
  c = type_chain_grow(c);
  EXPECT_EQ(c->capacity, 6u);
  EXPECT_EQ(c->count, 3u);
  EXPECT_NE(c->elems, old);
  EXPECT_EQ(c->elems[0].size, 2u);
}

// Every lookup builds a new chain, so entries are found by structure and not by address. Adding an
// equal chain again keeps the first value, 1, and drops the 2.
TEST_F(Quiet, TypeTableKeepsFirstEntry) {
  hash_table* t = type_table_new();
  type_table_add(t, chain({basic(BC_SIGNED, 2), derived(TK_POINTER)}), 1);
  type_table_add(t, chain({basic(BC_SIGNED, 2), derived(TK_POINTER)}), 2);
  type_table_add(t, chain({basic(BC_UNSIGNED, 1)}), 3);
  const uint32_t* v = type_table_find(t, chain({basic(BC_SIGNED, 2), derived(TK_POINTER)}));
  ASSERT_NE(v, nullptr);
  EXPECT_EQ(*v, 1u);
  hash_table* copy = type_table_copy(t);
  EXPECT_EQ(*type_table_find(copy, chain({basic(BC_UNSIGNED, 1)})), 3u);
  type_table_clear(t);
  // A cleared table can still be searched and simply finds nothing; freeing it is a separate step.
  EXPECT_EQ(type_table_find(t, chain({basic(BC_UNSIGNED, 1)})), nullptr);
  type_table_free(copy);
  type_table_free(t);
}

// ---- machines ----------------------------------------------------------------------

const char* chosen(const char* processor, const char* prefix) {
  // Selects a machine as a run would and gives its family. run.processor is emptied again before
  // returning, so a caller that needs the name in place afterwards must set it and select once
  // more.
  sdb_reset();
  snprintf(run.processor, sizeof run.processor, "%s", processor);
  bool ok = machine_select(prefix, run.processor);
  run.processor[0] = 0;
  return ok ? current_machine->family : "none";
}

TEST_F(Quiet, MachineChoice) {
  struct row {
    const char* processor;
    const char* prefix;
    const char* family;
    // 0 means that no message at all may appear.
    int message;
  };
  // The spelling of the processor name matters: 18F452 gives PIC18, but PIC18F452 gives PIC.
  // Without a name the words of the prefix decide; words that settle no machine end in 669, a word
  // that is not known in 668.
  const row rows[] = {
      {"18F452", "", "PIC18", 0},
      {"PIC18F452", "", "PIC", 0},
      {"16F877", "", "PIC", 0},
      {"24FJ128GA010", "", "dsPIC/PIC24", 0},
      {"32MX360F512L", "", "PIC32", 0},
      {"HT46R47", "", "Holtek", 0},
      {"AT91M40800", "", "ARM", 0},
      {"", "GLOBOPT IEEE_DBL ]", "none", 669},
      {"", "SPEEDOPT PIC30 ]", "dsPIC/PIC24", 0},
      {"", "LFSROK ]", "PIC18", 0},
      {"", "AUTOSTATIC ERRATA_FXX8_B4 ]", "PIC18", 0},
      {"", " ]", "none", 669},
      {"", "NOSUCHWORD", "none", 668},
  };
  for (const row& r : rows) {
    // Cleared for each row, or a 669 from an earlier row would satisfy a later one.
    messages.clear();
    EXPECT_STREQ(chosen(r.processor, r.prefix), r.family) << r.processor << "|" << r.prefix;
    if (r.message) EXPECT_TRUE(said(r.message)) << r.prefix;
    else EXPECT_TRUE(messages.empty()) << r.prefix;
  }
  sdb_reset();
}

TEST_F(Quiet, EnumLayoutAndPointerSizes) {
  struct row {
    const char* processor;
    std::vector<int32_t> values;
    uint32_t size;
    uint32_t cls;
  };
  // On PIC18 an enum takes the smallest size that holds all its values. 0 to 255 fits one unsigned
  // byte, while -1 with 200 needs a sign and more than 127, hence two signed bytes; -129 and 256
  // each just miss one byte. The 32MX rows stay at four signed bytes whatever the values.
  const row rows[] = {
      {"18F452", {-1, 200}, 2, BC_SIGNED}, {"18F452", {0, 255}, 1, BC_UNSIGNED}, {"18F452", {-129}, 2, BC_SIGNED},
      {"18F452", {256}, 2, BC_UNSIGNED},   {"32MX360", {-1, 200}, 4, BC_SIGNED}, {"32MX360", {0, 255}, 4, BC_SIGNED},
  };
  for (const row& r : rows) {
    chosen(r.processor, "");
    // chosen() has emptied run.processor, so the name is put back and the machine selected again
    // before the layout is asked for.
    snprintf(run.processor, sizeof run.processor, "%s", r.processor);
    machine_select("", run.processor);
    scope_node* e = scope_new("E1", SK_ENUM, 0);
    for (int32_t v : r.values) e->enum_members.push_back(enum_member{xstrdup("m"), v});
    current_machine->enum_layout(e);
    EXPECT_EQ(e->enum_size, r.size) << r.processor;
    EXPECT_EQ(e->enum_class, r.cls) << r.processor;
    run.processor[0] = 0;
  }
  // 8051: a pointer to idata is one byte, an unqualified one two.
  sdb_reset();
  // Here the family comes from the token list; the name x is only there so that the processor is
  // not empty.
  run.processor_tokens = {"8051"};
  snprintf(run.processor, sizeof run.processor, "%s", "x");
  machine_select("", run.processor);
  EXPECT_STREQ(current_machine->family, "8051");
  // The qualifier stands between the base type and the pointer, so it applies to what is pointed
  // at, not to the pointer itself.
  EXPECT_EQ(type_size(chain({basic(BC_SIGNED, 1), derived(TK_QUALIFIER, 0x100), derived(TK_POINTER)})), 1u);
  EXPECT_EQ(type_size(chain({basic(BC_SIGNED, 1), derived(TK_POINTER)})), 2u);
  // Emptied so that the 8051 token plays no part in the PIC18 selection that follows.
  run.processor_tokens.clear();
  // PIC18: the space letter of a pointer decides its size.
  chosen("18F452", "");
  snprintf(run.processor, sizeof run.processor, "%s", "18F452");
  machine_select("", run.processor);
  for (auto [letter, size] : std::vector<std::pair<char, uint32_t>>{{'a', 1}, {'c', 1}, {'e', 3}, {'F', 3}, {'M', 3}, {'b', 2}, {'s', 2}}) {
    // The pointer element has '.' as its value and the space letter in its text, after "*.". Case
    // counts: the table has e in small and F and M in capitals.
    type_elem p = derived(TK_POINTER, '.');
    snprintf(p.text, sizeof p.text, "*.%c", letter);
    EXPECT_EQ(type_size(chain({basic(BC_SIGNED, 2), p})), size) << letter;
  }
  // The qualifier adds no size: three elements of two bytes make 6.
  EXPECT_EQ(type_size(chain({basic(BC_SIGNED, 2), derived(TK_QUALIFIER, 0x80000), derived(TK_ARRAY, 3)})), 6u);
  EXPECT_EQ(register_number("w"), 1u);
  EXPECT_STREQ(register_name(18), "tblptr");
  run.processor[0] = 0;
  sdb_reset();
}

// ---- the model ---------------------------------------------------------------------

struct ModelTest : Quiet {
  // The model is emptied before each test, not after, so a test that stopped halfway leaves
  // nothing behind for the next. Stripping is switched off because it would change the names files
  // are stored under.
  void SetUp() override {
    Quiet::SetUp();
    model_reset();
    run.strip_extensions = false;
  }
};

TEST_F(ModelTest, LineEnds) {
  uint32_t f = model_add_file("main.c");
  // The distances between neighbours are 0, 16, 256, 255 and 255, which puts both sides of the 255
  // limit in the table.
  const uint32_t starts[] = {0x100, 0x100, 0x110, 0x210, 0x30F, 0x40E};
  for (uint32_t i = 0; i < 6; i++) model_add_line(i + 1, starts[i], 0, f, LINE_KIND_SYMFILE);
  // Ends exist only after this call, since a line's end is taken from the start of the next one:
  // 0x100 followed by 0x110 ends at 0x10F.
  model_finish();
  auto line = [](uint32_t i) { return static_cast<model_line*>(vec_get(model.lines, i)); };
  EXPECT_EQ(line(0)->end, 0x100u);         // same address as the next
  EXPECT_EQ(line(1)->end, 0x10Fu);
  EXPECT_EQ(line(2)->end, 0x110u);         // next one 256 later: its own start and 1289
  EXPECT_EQ(line(3)->end, 0x30Eu);
  EXPECT_EQ(line(4)->end, 0x30Fu + 254);   // next one 255 later
  EXPECT_EQ(line(5)->end, 0x40Eu);         // the last ends at its start
  EXPECT_TRUE(said(1289));
  // Finishing also hands each file its own list of lines, which cod_line_address reads further
  // down.
  EXPECT_EQ(model_file_at(f)->n_lines, 6u);
  EXPECT_EQ(model_file_at(f)->lines[0]->number, 1u);
}

TEST_F(ModelTest, FileNamesAndExtensions) {
  run.strip_extensions = true;
  struct row {
    const char* name;
    const char* filed;
  };
  const row rows[] = {{"src\\main.c", "src\\main"}, {"..\\obj\\main", "..\\obj\\main"}, {"../obj/main", "../obj/main"},
                      {"a.b/c.d.e", "a.b/c.d"}, {"plain", "plain"}};
  for (const row& r : rows) EXPECT_STREQ(model_file_at(model_add_file(r.name))->name, r.filed) << r.name;
  run.strip_extensions = false;
  // File names are matched without regard to case, so both spellings give the same file number.
  EXPECT_EQ(model_add_file("MAIN.C"), model_add_file("main.c"));
  EXPECT_STREQ(path_cut_extension("../obj/main"), "../obj/main");
  EXPECT_STREQ(path_cut_extension("a.sym"), "a");
}

// A symbol can be filed by name and yet be missing from the search by value, as Fxyz is. Of two
// symbols with the same name the search gives the first, so _a has the value 0x20.
TEST_F(ModelTest, SymbolTables) {
  uint32_t f = model_add_file("m.c");
  model_add_symbol("Fxyz", 0x10, 0, f, 0);
  model_add_symbol("_a", 0x20, 0, 0, 0);
  model_add_symbol("_a", 0x30, 0, 0, 0);
  EXPECT_NE(model_find_symbol("Fxyz"), nullptr);
  EXPECT_EQ(model_find_symbol_by_value(0x10), nullptr);
  EXPECT_EQ(model_find_symbol("_a")->value, 0x20u);
  // A leading underscore does not count in the hash. For ab the sum is 98 * 4 + 97 = 489.
  EXPECT_EQ(name_hash("_ab"), name_hash("ab"));
  EXPECT_EQ(name_hash("ab"), static_cast<uint32_t>('b' * 4 + 'a'));
  EXPECT_EQ(file_name_hash("MAIN.C"), name_hash("main.c"));
  model_finish();
  EXPECT_NE(model_find_local("m.c", "Fxyz"), nullptr);
}

// The first block is given to segment 1 and starts below it, so the segment widens to 1F0-20F and
// its load address moves along. Blocks 1000-100F and 1010-101F touch and become one of 0x20 bytes;
// the next starts at 1021, and the one-byte gap keeps it apart.
TEST_F(ModelTest, DataBlocksMergeAndWiden) {
  uint8_t bytes[32] = {};
  model_add_segment("s", 0x200, 0x10, 0x200, 1);
  model_add_segment("t", 0x1000, 0x100, 0x1000, 2);
  model_add_data(0x1F0, 0x20, bytes, 1);
  model_add_data(0x1000, 0x10, bytes, 0);
  model_add_data(0x1010, 0x10, bytes, 0);
  model_add_data(0x1021, 0x0F, bytes, 0);
  model_finish();
  ASSERT_EQ(vec_size(model.data), 3u);
  auto block = [](uint32_t i) { return static_cast<model_data*>(vec_get(model.data, i)); };
  EXPECT_EQ(block(0)->address, 0x1F0u);
  EXPECT_EQ(block(1)->address, 0x1000u);
  EXPECT_EQ(block(1)->length, 0x20u);
  EXPECT_EQ(block(2)->address, 0x1021u);
  model_segment* s = model_segment_get(1);
  EXPECT_EQ(s->start, 0x1F0u);
  EXPECT_EQ(s->load, 0x1F0u);
  EXPECT_EQ(s->length, 0x20u);
}

// A block that runs from one segment into the next (a hex record across two
// psects) is cut at the bound: each piece goes to its segment, with its own
// bytes; what no segment holds stays unplaced. Each piece goes to the first
// segment holding it, as a whole block does: a segment inside another and
// before it takes the bytes it holds, the outer one the bytes before them.
TEST_F(ModelTest, DataBlocksCutAtSegmentBounds) {
  uint8_t bytes[0x40];
  // Each byte holds its own index, so the first byte of a piece tells which offset it was cut
  // from.
  for (uint32_t i = 0; i < sizeof bytes; i++) bytes[i] = static_cast<uint8_t>(i);
  model_add_segment("a", 0x100, 0x10, 0x100, 1);   // 1: 100-10F
  model_add_segment("b", 0x110, 0x08, 0x110, 2);   // 2: 110-117
  model_add_segment("d", 0x208, 0x04, 0x208, 3);   // 3: 208-20B, inside e and before it
  model_add_segment("e", 0x200, 0x20, 0x200, 4);   // 4: 200-21F
  model_add_data(0x108, 0x18, bytes, 0);           // 108-11F: a, b and 8 bytes of none
  model_add_data(0x1FC, 0x10, bytes + 0x20, 0);    // 1FC-20B: none, e, then d
  model_add_data(0x100, 0x04, bytes, 0);           // wholly in a: placed as before
  model_finish();
  struct piece {
    uint32_t segment, address, length;
    uint8_t first;
  };
  // Sorted by segment, then address; touching pieces of one segment merge.
  const piece want[] = {{0, 0x118, 8, 0x10}, {0, 0x1FC, 4, 0x20}, {1, 0x100, 4, 0x00}, {1, 0x108, 8, 0x00},
                        {2, 0x110, 8, 0x08}, {3, 0x208, 4, 0x2C}, {4, 0x200, 8, 0x24}};
  ASSERT_EQ(vec_size(model.data), sizeof want / sizeof want[0]);
  for (uint32_t i = 0; i < vec_size(model.data); i++) {
    const model_data* d = static_cast<const model_data*>(vec_get(model.data, i));
    EXPECT_EQ(d->segment, want[i].segment) << i;
    EXPECT_EQ(d->address, want[i].address) << i;
    EXPECT_EQ(d->length, want[i].length) << i;
    EXPECT_EQ(d->bytes[0], want[i].first) << i;
    // Checking the last byte as well shows that the length and the bytes were cut together.
    EXPECT_EQ(d->bytes[d->length - 1], static_cast<uint8_t>(want[i].first + want[i].length - 1)) << i;
  }
}

// ---- readers -----------------------------------------------------------------------

void read_text(bool (*reader)(src_file*), const char* text) {
  // The length comes from strlen, so the terminator is not part of the input. The reader's result
  // is dropped; the tests judge by the model and the messages.
  src_file in;
  src_init(&in, "t", reinterpret_cast<const uint8_t*>(text), strlen(text));
  reader(&in);
}

TEST_F(ModelTest, IntelHexStartAddresses) {
  struct row {
    const char* text;
    uint32_t start;
  };
  // Every record's bytes, checksum included, add up to 0 modulo 256, as in 02 + 04 + 03 + F7 =
  // 0x100. In the third row the base 0003 is shifted up 16 bits and the end record's 0100 is
  // added; in the fourth 1000 * 16 + 0020 gives 10020.
  const row rows[] = {
      {":04000005000123458E\n:00000001FF\n", 0x00012345},          // 05: 32-bit start
      {":0400000312340010A3\n:00000001FF\n", 0x12340 + 0x10},       // 03: CS*16 + IP
      {":020000040003F7\n:00010001FE\n", 0x00030100},               // end record's address + 04 base
      {":020000021000EC\n:00002001DF\n", 0x10020},                  // end record's address + 02 base
      {":0400000500000010E7\n:020000040003F7\n:00010001FE\n", 0x10}, // a 05 before wins
  };
  for (const row& r : rows) {
    // Without this reset a start address found by one row would still be set for the next.
    model_reset();
    read_text(ihex_read, r.text);
    EXPECT_TRUE(model.has_start) << r.text;
    EXPECT_EQ(model.start_address, r.start) << r.text;
    EXPECT_TRUE(messages.empty()) << r.text;
  }
}

// An S-record's checksum is FF minus the low byte of the sum: 04 + 12 + 34 + 56 is A0, which
// leaves 5F. The S5 count record adds no data, and the S8 record supplies the 24-bit start. An end
// record with address zero, as in the second text, leaves has_start unset.
TEST_F(ModelTest, SRecordStartAndCounts) {
  read_text(srec_read, "S107000001020304EE\nS5030001FB\nS8041234565F\n");
  EXPECT_TRUE(model.has_start);
  EXPECT_EQ(model.start_address, 0x123456u);
  ASSERT_EQ(vec_size(model.data), 1u);
  model_reset();
  read_text(srec_read, "S107000001020304EE\nS4030001FB\nS9030000FC\n");
  EXPECT_FALSE(model.has_start);
}

// __L and __H names set the low and high bound of a class and __I its i value; they do not become
// symbols. bss covers 20-7F and lies inside all, so _a at 20 fits both and takes the one defined
// last. The second text swaps the order and the answer for _a changes with it.
TEST_F(ModelTest, SymbolFileClasses) {
  read_text(symfile_read, "__Lbss 20 0 RAM\n__Hbss 7F 0 RAM\n__Lall 0 0 RAM\n__Hall FFFF 0 RAM\n__Iall 1 0 RAM\n"
                          "_a 20 0 RAM\n_b 7F 0 RAM\n_c 80 0 RAM\n_d 1F 0 RAM\n");
  model_class* bss = model_find_class("bss");
  ASSERT_NE(bss, nullptr);
  EXPECT_EQ(bss->low, 0x20u);
  EXPECT_EQ(bss->high, 0x7Fu);
  EXPECT_EQ(model_find_class("all")->i, 1u);
  EXPECT_EQ(model_find_symbol("_a")->cls, model_find_class("all"));   // the last class that holds it
  EXPECT_EQ(model_find_symbol("_c")->cls, model_find_class("all"));
  EXPECT_EQ(model_find_symbol("__Lbss"), nullptr);
  model_reset();
  read_text(symfile_read, "__Lall 0 0 RAM\n__Hall FFFF 0 RAM\n__Lbss 20 0 RAM\n__Hbss 7F 0 RAM\n_a 20 0 RAM\n_c 80 0 RAM\n");
  EXPECT_EQ(model_find_symbol("_a")->cls, model_find_class("bss"));
  EXPECT_EQ(model_find_symbol("_c")->cls, model_find_class("all"));
}

// The second number of a segment is its last address, so 100 to 1FF is 0x100 bytes long. The load
// address equals the start unless a fifth field gives another, as for big. The class name CODE
// becomes a segment too, and text refers to it by number through group.
TEST_F(ModelTest, SymbolFileSegments) {
  read_text(symfile_read, "%segments\ntext 100 1FF CODE\nbig 0 F CODE 8000\n%locals\nm.c\n12 104 0 CODE\n_x 104 0 CODE\n");
  model_segment* text = model_find_segment("text");
  ASSERT_NE(text, nullptr);
  EXPECT_EQ(text->start, 0x100u);
  EXPECT_EQ(text->length, 0x100u);
  EXPECT_EQ(text->load, 0x100u);
  EXPECT_EQ(model_segment_get(text->group), model_find_segment("CODE"));
  EXPECT_EQ(model_find_segment("big")->load, 0x8000u);
  ASSERT_EQ(vec_size(model.lines), 1u);
  // Line numbers are decimal although the addresses beside them are hexadecimal: 12 stays 12, 104
  // is 0x104.
  EXPECT_EQ(static_cast<model_line*>(vec_get(model.lines, 0))->number, 12u);
  EXPECT_EQ(model_find_symbol("_x")->flags, uint32_t{MS_LOCAL});
}

// A line longer than the reader's buffer (a module line naming a deep path) is read whole, and the
// symbols after it are kept (it ended the input there, and they were lost without a word).
TEST_F(ModelTest, SymbolFileLongLines) {
  // The path comes to 706 characters. One symbol stands before it, and a symbol and a line entry
  // after it, to show that reading goes on.
  std::string path = "/" + std::string(300, 'd') + "/" + std::string(400, 'e') + "/m.c";
  std::string sym = "_g 10 0 CODE\n%locals\n" + path + "\n_x 104 0 CODE\n7 106 0 CODE\n";
  read_text(symfile_read, sym.c_str());
  ASSERT_NE(model_find_symbol("_g"), nullptr);
  ASSERT_NE(model_find_symbol("_x"), nullptr);
  EXPECT_EQ(model_find_symbol("_x")->value, 0x104u);
  ASSERT_EQ(vec_size(model.lines), 1u);
  EXPECT_EQ(static_cast<model_line*>(vec_get(model.lines, 0))->number, 7u);
}

// ---- binary files cut at every byte ---------------------------------------------------

TEST_F(ModelTest, ElfAndPeCutAtEveryByte) {
  // mkdtemp writes the final name over the X's, so this has to be a writable array and not a
  // pointer to a literal.
  char folder[] = "/tmp/vantrel_testXXXXXX";
  ASSERT_NE(mkdtemp(folder), nullptr);
  msg_set_emax(1000000);                   // every cut is an error of its own
  // The name must match the m.obj in the module line below, since the reader looks for the SDB
  // file beside the object file it names.
  std::string sdb = std::string(folder) + "/m.sdb";
  FILE* f = fopen(sdb.c_str(), "w");
  ASSERT_NE(f, nullptr);
  fputs("[p ]\n[d edition pro ]\n\"1 m.c\n[s S1 pt 4 `i 1 x 2 0 `*S1 1 next 2 2 ]\n[v _p `S1  1 e 4 0 ]\n"
        "[v _f `(i  1 e 2 0 ]\n{\n\"3\n[v _k `c  1 a 1 0 ]\n\"5\n} 1\n", f);
  fclose(f);
  sdb_reset();
  snprintf(run.processor, sizeof run.processor, "%s", "18F452");
  std::string sym = std::string("%segments\ntext 0 1F CODE 0\nram 20 3F RAM 20\n%locals\n") + folder +
                    "/m.obj\nm.c\n_f 4 0 CODE\n_p 20 0 RAM\n??_f 30 0 RAM\n3 4 0 CODE\n5 8 0 CODE\n";
  read_text(symfile_read, sym.c_str());
  uint8_t code[16] = {1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15, 16};
  model_add_data(0, sizeof code, code, 0);
  model_finish();
  std::vector<uint8_t> elf = written(elf_write);
  std::vector<uint8_t> pe = written(pe_write);
  // Makes sure a real file was written; with an empty one the loop below would pass without
  // testing anything.
  ASSERT_GT(elf.size(), 400u);
  FILE* sink = fopen("/dev/null", "w");
  src_file in;
  src_init(&in, "whole", elf.data(), elf.size());
  EXPECT_TRUE(elf_dump(&in, sink));
  // Covers every length from 0 to one byte short of the whole.
  for (size_t n = 0; n < elf.size(); n++) {
    // The copy has exactly n bytes, so a read past the cut leaves the allocation, where a memory
    // checker can notice it.
    std::vector<uint8_t> cut(elf.begin(), elf.begin() + static_cast<std::ptrdiff_t>(n));
    src_init(&in, "cut", cut.data(), cut.size());
    // No result is asserted for a cut ELF file: it may be refused or dumped in part, but the call
    // has to return.
    if (elf_check(&in)) elf_dump(&in, sink);
  }
  // The order is global and the ELF functions above may have changed it, so the PE loop starts
  // from a known one.
  byte_order = 0;
  for (size_t n = 0; n < pe.size(); n++) {
    model_reset();
    std::vector<uint8_t> cut(pe.begin(), pe.begin() + static_cast<std::ptrdiff_t>(n));
    src_init(&in, "cut", cut.data(), cut.size());
    // The 1037 below then has to come from this very cut. Unlike the ELF loop, every shortened PE
    // file must be reported.
    messages.clear();
    pe_read(&in);
    EXPECT_TRUE(said(1037)) << n;
  }
  fclose(sink);
  // rmdir removes only an empty folder, so the file goes first.
  remove(sdb.c_str());
  rmdir(folder);
  sdb_reset();
  run.processor[0] = 0;
}

// ---- COD -----------------------------------------------------------------------------

TEST_F(ModelTest, CodLineAddress) {
  uint32_t f = model_add_file("m.c");
  model_add_line(10, 0x100, 0, f, LINE_KIND_SYMFILE);
  model_add_line(12, 0x108, 0, f, LINE_KIND_SYMFILE);
  model_add_line(20, 0x120, 0, f, LINE_KIND_SYMFILE);
  // Needed before the lookup, because the file's list of lines is filled here.
  model_finish();
  const model_file* file = model_file_at(f);
  // A line without code of its own gets the address just before the next line that has some: 11
  // gives 0x107, since 12 starts at 0x108. Before the first line the answer is 0; after the last
  // it is that line's address plus one.
  const std::pair<uint32_t, uint32_t> rows[] = {{9, 0}, {10, 0x100}, {11, 0x107}, {12, 0x108}, {19, 0x11F},
                                                {20, 0x120}, {21, 0x121}};
  for (auto [line, address] : rows) EXPECT_EQ(cod_line_address(file, line), address) << line;
}

// The name is put in lower case, and a leading PIC or P is dropped only if more of the name
// follows: p18f26k22 loses its p, while PIC and P alone stay whole.
TEST(Cod, ProcessorAsGputilsNamesIt) {
  const std::pair<const char*, const char*> rows[] = {
      {"18F452", "18f452"}, {"PIC18F4520", "18f4520"}, {"p18f26k22", "18f26k22"}, {"16F84A", "16f84a"},
      {"PIC", "pic"}, {"P", "p"}, {"rf509af", "rf509af"}, {"", ""}};
  for (auto [given, written] : rows) EXPECT_EQ(cod_processor_name(given), written) << given;
}

TEST_F(Quiet, CodTypeCodes) {
  struct row {
    type_chain* chain;
    uint8_t code;
    uint8_t fake;      // under -f
  };
  scope_node* s = structure("S1", 2);
  // With fake_locals set, plain data, structures and arrays all become 139, while functions and
  // pointers keep their codes. A three-byte signed integer has no code and gives 0. An array of
  // structures shares 12 with an array of signed bytes, and a qualifier after a pointer does not
  // change its 6.
  const row rows[] = {
      {chain({basic(BC_VOID, 0)}), 67, 139},
      {chain({basic(BC_SIGNED, 1)}), 2, 139},
      {chain({basic(BC_SIGNED, 2)}), 3, 139},
      {chain({basic(BC_SIGNED, 4)}), 160, 139},
      {chain({basic(BC_SIGNED, 3)}), 0, 139},
      {chain({basic(BC_UNSIGNED, 1)}), 4, 139},
      {chain({basic(BC_UNSIGNED, 2)}), 5, 139},
      {chain({basic(BC_UNSIGNED, 4)}), 159, 139},
      {chain({basic(BC_FLOAT, 3)}), 166, 139},
      {chain({basic(BC_FLOAT, 4)}), 167, 139},
      {chain({basic(BC_BIT, 0)}), 145, 139},
      {chain({basic(BC_SIGNED, 2), derived(TK_FUNCTION)}), 16, 16},
      {chain({basic(BC_SIGNED, 2), derived(TK_FUNCTION), derived(TK_POINTER)}), 31, 31},
      {chain({basic(BC_SIGNED, 2), derived(TK_POINTER)}), 6, 6},
      {chain({basic(BC_SIGNED, 2), derived(TK_POINTER), derived(TK_QUALIFIER, 0x80000)}), 6, 6},
      {chain({tag(s)}), 77, 139},
      {chain({basic(BC_SIGNED, 2), derived(TK_ARRAY, 4)}), 14, 139},
      {chain({basic(BC_UNSIGNED, 1), derived(TK_ARRAY, 4)}), 13, 139},
      {chain({basic(BC_UNSIGNED, 2), derived(TK_ARRAY, 4)}), 15, 139},
      {chain({basic(BC_SIGNED, 1), derived(TK_ARRAY, 4)}), 12, 139},
      {chain({tag(s), derived(TK_ARRAY, 4)}), 12, 139},
  };
  for (const row& r : rows) {
    run.fake_locals = false;
    EXPECT_EQ(cod_type_code(r.chain), r.code);
    run.fake_locals = true;
    EXPECT_EQ(cod_type_code(r.chain), r.fake);
  }
  // run outlives the test, so the setting is put back.
  run.fake_locals = false;
}

// ---- format keys -------------------------------------------------------------------

TEST_F(Quiet, FormatKeys) {
  // A key may be shortened as long as it stays unique, as ti shows. Format numbers start at 1, and
  // the loop checks that each full key leads back to its own number.
  EXPECT_EQ(format_lookup("ti"), 15);
  EXPECT_EQ(format_lookup("cof"), 9);
  EXPECT_EQ(format_lookup("cod"), 7);
  EXPECT_EQ(format_lookup("mcof"), 8);
  EXPECT_EQ(format_lookup("omf"), 4);
  EXPECT_EQ(format_lookup("eomf"), 3);
  EXPECT_EQ(format_lookup("morvel"), 1);
  for (int k = 1; k <= FORMAT_COUNT; k++) EXPECT_EQ(format_lookup(format_get(k)->key), k);
}

// Each call runs in a child process that must exit with code 1 and print the number on stderr. co
// fits both cod and cof, so it is ambiguous; COD matches nothing because case counts. The Quiet
// fixture is left out here, as it would catch the message.
TEST(FormatKeysFatal, AmbiguousUnknownEmpty) {
  EXPECT_EXIT(format_lookup("co"), ::testing::ExitedWithCode(1), "603");
  EXPECT_EXIT(format_lookup("t"), ::testing::ExitedWithCode(1), "603");
  EXPECT_EXIT(format_lookup("COD"), ::testing::ExitedWithCode(1), "604");
  EXPECT_EXIT(format_lookup(""), ::testing::ExitedWithCode(1), "602");
}

}  // namespace
