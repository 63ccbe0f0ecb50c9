// mdgen, the machine-description generator: it reads a description of the
// code-selection patterns (goals, patterns with their predicates, registers,
// flags, instruction templates and operand strings), checks every name and
// every rule it can check before the code generator runs, and writes the
// tables the matcher walks: the transition table, the candidate lists, the
// pattern records, the text pool and the name tables (md_fixed.h gives their
// layout). It runs at build time; on any fault it writes nothing.
#pragma once
#include <cstdint>
#include <cstdio>
#include <map>
#include <string>
#include <vector>

#include "md_fixed.h"

// Where a thing was written: an index into md_desc::files and a line.
struct md_pos {
  uint16_t file = 0;
  uint32_t line = 0;
};

struct md_goal_decl {
  std::string name;
  int number = 0;              // given or assigned (92-343)
  bool is_numbered = false;    // "= n" was written
  md_pos pos;
  bool is_asked = false;       // some child or chain names it
};

// Keys of pattern attributes (one bit each, so a duplicate is seen).
enum : uint32_t {
  MA_MODES = 0x1, MA_PRED = 0x2, MA_LEFT = 0x4, MA_RIGHT = 0x8, MA_RESULT = 0x10, MA_SCRATCH = 0x20,
  MA_CLOBBER = 0x40, MA_KIND = 0x80, MA_FLAGS = 0x100, MA_TPL = 0x200, MA_TRAIL = 0x400, MA_STR = 0x800,
};

// A pattern as written, after set expansion: names not yet resolved.
struct md_pattern_src {
  md_pos pos;
  std::string label;                 // [label], or empty
  std::string goal;                  // the goal it produces
  std::string source;                // operator spelling, or the goal of a chain
  bool is_quoted = false;            // the source was a string (an operator spelling)
  int n_children = -1;               // children written; -1 when no parentheses
  std::string children[2];           // goal name, "_" or "@label"
  uint32_t keys = 0;                 // MA_* given
  md_pos key_pos[12];                // where each attribute was written, by the bit of its MA_* key
  std::vector<std::string> modes;
  std::vector<std::string> preds;    // "!" prefix kept
  std::string classes[4];            // left, right, result, scratch
  std::vector<std::string> clobbers;
  std::string kind;
  std::vector<std::string> flags;
  std::string tpl, trail;
  bool has_tpl = false, has_trail = false;
  std::vector<std::string> strings;
};

// A pattern resolved: its record words and texts.
struct md_pattern_rec {
  uint32_t w[MDW_COUNT] = {};
  int goal = 0;                      // the goal it produces
  std::string tpl, trail;
  std::vector<std::string> strings;
  md_pos pos;
  md_pos tpl_pos, trail_pos, str_pos;   // where the texts were written
  std::string label;
};

struct md_desc {
  std::vector<std::string> files;             // description files in the order read, as opened
  std::vector<std::string> names;             // the same relative to the root's folder (for outputs)
  std::vector<md_goal_decl> goals;
  std::vector<md_pattern_src> sources;        // pattern 1 is sources[0]
  std::vector<md_pattern_rec> patterns;       // index 0 is the zero record
  std::map<std::string, int> goal_numbers;    // name -> number
  std::map<std::string, uint32_t> labels;     // label -> pattern number
};

// The tables built from a checked description.
struct md_built {
  int16_t trans[MD_TRANS_SIZE][3] = {};
  std::vector<int16_t> cands;                 // [0] = 0
  std::vector<std::string> pool;              // texts in pool order (pool[0] = "")
  std::vector<uint32_t> pool_offsets;         // offset of each pool text
  std::vector<uint32_t> pool_users;           // the first pattern that uses each pool text
  uint32_t pool_size = 0;
  std::vector<uint32_t> strlists;
  std::map<std::pair<int, int>, std::vector<uint32_t>> lists;   // (goal, op) -> candidates in order
  uint32_t n_keys = 0;
  uint32_t longest_probe = 0;
  uint32_t n_lists = 0;                       // lists stored (shared ones once)
};

// Reading (md_read.cpp): the root file and its includes.
bool md_read(md_desc* d, const char* path);
// Resolving and checking (md_check.cpp): names, goals, records, templates.
void md_resolve(md_desc* d);
// Templates and rewrite texts (md_template_check.cpp).
void md_check_template(const md_desc* d, const md_pattern_rec& p, const char* text, md_pos pos,
                       bool is_operand_string);
md_pos md_key_pos(const md_pattern_src& s, uint32_t key);   // where an attribute was written (else the head)
void md_check_rewrite(const md_desc* d, const md_pattern_rec& p);
// The same texts read by the code generator's reader (md_rewrite_read.cpp).
void md_read_rewrite(const md_desc* d, const md_pattern_rec& p);
// Building (md_build.cpp): candidate lists, transition table, text pool.
void md_build(md_desc* d, md_built* b);
// Writing (md_write.cpp): the generated sources, or a dump.
bool md_write(const md_desc* d, const md_built* b, const char* name, const char* base);
void md_dump(const md_desc* d, const md_built* b, FILE* out);

// Reports against a position of the description.
void md_at(const md_desc* d, md_pos pos);
const char* md_op_text(int op);   // "\"=+\"" or ID
bool is_name_spelling(int op);    // an operator a description may name bare (ID, CONST, ...)
