// Library archives and the p-code scrambling: build and read back, the
// checks of every truncation and of damaged directories, and the scrambled
// bytes themselves.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "libarchive.h"
#include "scramble.h"

namespace {

struct module_spec {
  const char* name;
  std::string body;
  std::vector<std::pair<uint8_t, const char*>> symbols;
};

const module_spec MODULES[] = {
    {"a.obj", "AAAA", {{LIB_DEFINED, "_a"}, {LIB_REFERENCED, "_b"}}},
    {"b.obj", "BBBBBBBB", {{LIB_DEFINED, "_b"}}},
    {"empty.obj", "", {}},
};

obj_bytes build(const module_spec* specs, size_t n) {
  std::vector<lib_entry> entries(n);
  for (size_t i = 0; i < n; i++) {
    entries[i].name = specs[i].name;
    entries[i].body = reinterpret_cast<const uint8_t*>(specs[i].body.data());
    entries[i].length = static_cast<uint32_t>(specs[i].body.size());
    for (const auto& s : specs[i].symbols) lib_entry_add_symbol(&entries[i], s.first, s.second);
  }
  obj_bytes out;
  EXPECT_EQ(lib_build(&out, entries.data(), n), LIB_WRITE_OK);
  for (lib_entry& e : entries) obj_bytes_free(&e.symbols);
  return out;
}

TEST(libarchive, build_and_read_back) {
  obj_bytes b = build(MODULES, 3);
  lib_archive a;
  ASSERT_EQ(lib_read(&a, b.data, b.n), LIB_OK);
  ASSERT_EQ(a.n_modules, 3);
  size_t offset = LIB_HEAD_SIZE + a.dir_size;
  for (int i = 0; i < 3; i++) {
    const lib_module* m = &a.modules[i];
    EXPECT_STREQ(m->name, MODULES[i].name);
    EXPECT_EQ(m->length, MODULES[i].body.size());
    EXPECT_EQ(m->offset, offset);
    EXPECT_EQ(std::string(reinterpret_cast<const char*>(m->body), m->length), MODULES[i].body);
    offset += m->length;
    lib_symbol_cursor c = lib_symbols(m);
    lib_symbol s;
    for (const auto& want : MODULES[i].symbols) {
      ASSERT_TRUE(lib_next_symbol(&c, &s));
      EXPECT_EQ(s.flag, want.first);
      EXPECT_STREQ(s.name, want.second);
    }
    EXPECT_FALSE(lib_next_symbol(&c, &s));
  }
  EXPECT_EQ(offset, b.n);
  // The head and the first entry, byte by byte.
  EXPECT_EQ(b.data[2], 3);
  EXPECT_EQ(b.data[3], 0);
  const uint8_t entry[] = {8, 0, 2, 0, 4, 0, 0, 0, 0, 0, 0, 0, 'a', '.', 'o', 'b', 'j', 0,
                           0, '_', 'a', 0, 1, '_', 'b', 0};
  EXPECT_EQ(memcmp(b.data + 4, entry, sizeof entry), 0);
  lib_free(&a);
  obj_bytes_free(&b);
}

TEST(libarchive, empty_archive) {
  obj_bytes b = build(nullptr, 0);
  ASSERT_EQ(b.n, 4u);
  lib_archive a;
  EXPECT_EQ(lib_read(&a, b.data, b.n), LIB_OK);
  EXPECT_EQ(a.n_modules, 0);
  lib_free(&a);
  obj_bytes_free(&b);
}

// Every truncation is one of the short statuses, never a crash or an overrun.
TEST(libarchive, every_truncation) {
  obj_bytes b = build(MODULES, 3);
  lib_archive a;
  ASSERT_EQ(lib_read(&a, b.data, b.n), LIB_OK);
  size_t dir_end = LIB_HEAD_SIZE + a.dir_size;
  lib_free(&a);
  for (size_t cut = 0; cut < b.n; cut++) {
    std::vector<uint8_t> copy(b.data, b.data + cut);
    lib_status want = cut < 4 ? LIB_SHORT_HEAD : cut < dir_end ? LIB_SHORT_DIRECTORY : LIB_SHORT_MODULE;
    EXPECT_EQ(lib_read(&a, copy.data(), copy.size()), want) << cut;
    lib_free(&a);
  }
  obj_bytes_free(&b);
}

// Directories whose entries do not fit what they claim.
TEST(libarchive, damaged_directories) {
  struct row {
    std::vector<uint8_t> bytes;
    lib_status want;
  } rows[] = {
      // one entry, no room for its fixed fields
      {{4, 0, 1, 0, 0, 0, 0, 0}, LIB_BAD_ENTRY},
      // name without its NUL inside the directory
      {{13, 0, 1, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 'm', 0}, LIB_BAD_ENTRY},
      // a list size past the directory
      {{14, 0, 1, 0, 9, 0, 1, 0, 0, 0, 0, 0, 0, 0, 0, 0, 'm', 0}, LIB_BAD_ENTRY},
      // two symbols counted, one in the list
      {{17, 0, 1, 0, 3, 0, 2, 0, 0, 0, 0, 0, 0, 0, 0, 0, 'm', 0, 0, 'x', 0}, LIB_BAD_ENTRY},
      // a symbol name running out of its list
      {{17, 0, 1, 0, 3, 0, 1, 0, 0, 0, 0, 0, 0, 0, 0, 0, 'm', 0, 0, 'x', 'y'}, LIB_BAD_ENTRY},
      // a module length past the end of the file
      {{14, 0, 1, 0, 0, 0, 0, 0, 0xFF, 0xFF, 0xFF, 0xFF, 0, 0, 0, 0, 'm', 0}, LIB_SHORT_MODULE},
      // module count 0 with a directory size: the rest of the directory is not read
      {{2, 0, 0, 0, 7, 7}, LIB_OK},
  };
  for (const row& r : rows) {
    std::vector<uint8_t> copy = r.bytes;
    lib_archive a;
    EXPECT_EQ(lib_read(&a, copy.data(), copy.size()), r.want) << (&r - rows);
    lib_free(&a);
  }
}

TEST(libarchive, directory_limit) {
  std::vector<std::string> names(70);
  std::vector<lib_entry> entries(70);
  std::string long_name(1000, 'n');
  for (size_t i = 0; i < entries.size(); i++) {
    entries[i].name = long_name.c_str();
    entries[i].length = 0;
  }
  obj_bytes out;
  EXPECT_EQ(lib_build(&out, entries.data(), entries.size()), LIB_DIRECTORY_TOO_BIG);
  EXPECT_EQ(out.n, 0u);
}

TEST(scramble, module_round_trip) {
  std::string text = "Version 3.2 MOR-VEL Software Intermediate Code\n[v _main `(v 1 e ]\r\n";
  text += std::string(600, '\x7f');   // the counter wraps past 256
  std::vector<uint8_t> body(text.begin(), text.end());
  pcode_scramble_module(body.data(), body.size());
  size_t head = text.find('\n') + 1;
  EXPECT_EQ(pcode_version_line_length(body.data(), body.size()), head);
  EXPECT_EQ(memcmp(body.data(), text.data(), head), 0) << "the version line stays plain";
  // Byte k after the version line: plain ^ k ^ key[k % 32].
  for (size_t k = 1; k <= 300; k++) {
    uint8_t c = static_cast<uint8_t>(k);
    uint8_t want = static_cast<uint8_t>(text[head + k - 1] ^ c ^ PCODE_KEY[c % 32]);
    ASSERT_EQ(body[head + k - 1], want) << k;
  }
  pcode_scramble_module(body.data(), body.size());
  EXPECT_EQ(std::string(body.begin(), body.end()), text);
}

TEST(scramble, body_without_a_line_end_stays_plain) {
  uint8_t body[] = {'V', 'e', 'r'};
  pcode_scramble_module(body, sizeof body);
  EXPECT_EQ(memcmp(body, "Ver", 3), 0);
}

// An empty module has no body at all: nothing is searched or changed.
TEST(scramble, empty_body_without_storage) {
  EXPECT_EQ(pcode_version_line_length(nullptr, 0), 0u);
  pcode_scramble_module(nullptr, 0);
}

}  // namespace
