// The command line of the code generator: the option table, the 18-bit mode
// word with its names, and the settings the options leave for the run.
#pragma once
#include <cstdint>
#include <cstdio>

#include "hash.h"
#include "os.h"
#include "vec.h"

// Mode bits (names in mode_names, in this order).
enum : int {
  MODE_PRO = 2, MODE_AVOCET = 3, MODE_NOTREGPAR = 4, MODE_HARDFLOAT = 5, MODE_GLOBOPT = 6, MODE_AUTOSTATIC = 7,
  MODE_FAST_DBL = 8, MODE_IEEE_DBL = 9, MODE_LFSROK = 10, MODE_ERRATA_FXX2_B3 = 11, MODE_ERRATA_FXX8_B4 = 12,
  MODE_ERRATA_4000_BOUNDARY = 13, MODE_FAST_INTS = 14, MODE_FORCEBANK = 15, MODE_SPEEDOPT = 16,
  MODE_SPACEOPT = 17, MODE_COUNT = 18,
};
extern const char* const mode_names[MODE_COUNT];

struct root_option {       // -B name[:n]
  char* name;
  uint32_t count;
};
struct call_size_option {  // -N name[:a[:b]]
  char* name;
  uint32_t sizes[2];
};
struct edge_option {       // -Q a[:b]
  char* caller;
  char* callee;
};

struct cg_options {
  uint32_t mode = 0;                  // the mode word, bit i = mode_names[i]
  bool is_feature_run = false;        // -F: list printf features only
  bool is_multi_file = false;         // -A: every argument after the options is an input
  const char* output_name = nullptr;  // -A file: the assembly output
  const char* sdb_name = nullptr;     // -D file
  os_out_file sdb_out;                // the SDB file, written beside its name
  FILE* sdb = nullptr;                // its stream while it is written
  char* chip_info = nullptr;          // -C text or CHIPINFO
  char* chip_line = nullptr;          // -P text
  char* chip_name = nullptr;          // the chip of the -P line ("18F452")
  uint32_t code_top = 0;              // highest program-memory address of the -P line
  bool is_bare_p = false;             // -P alone
  bool is_r_flag = false;             // -R (other than -RD)
  bool is_decimal = false;            // -RD: constants in decimal
  bool is_source_comments = false;    // -S
  int32_t u_number = 0;               // -U n
  int32_t global_opt = 0;             // global optimisation level (G, U letters)
  bool is_k_flag = false;             // K letter
  int32_t l_count = 0;                // L letters
  int32_t v_value = -1;               // V letter
  vec* roots = nullptr;               // -B (root_option*)
  vec* call_sizes = nullptr;          // -N (call_size_option*)
  vec* edges = nullptr;               // -Q (edge_option*)
  hash_table* wanted = nullptr;       // names that pull library modules (128 buckets)
  bool is_dump = false;               // --dump: print symbols, types and trees of the run
  bool is_dump_types = false;         // --dump=types: lowered nodes also show their types
};

extern cg_options opt;

// Reads the options from argv[1...]; returns the index of the first non-option.
int options_read(int argc, char** argv);
bool option_is_wanted(const char* name);
bool mode_is_set(int bit);
