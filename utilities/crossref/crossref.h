// scrivet: the cross-reference listing. Reads the raw cross-reference files
// the parser appends to ("~file", "#name line", "name line") and prints, for
// every identifier, each file that mentions it and the line numbers there,
// definitions marked '#', sorted and paged.
#pragma once
#include <cstdint>
#include <cstdio>
#include <vector>

struct xref_name;

// One mention of an identifier.
struct xref_ref {
  int32_t line = 0;                  // line number in the file
  xref_name* file = nullptr;         // the file's entry (null before any "~" line)
  uint8_t flags = 0;                 // XREF_DEFINITION
};
constexpr uint8_t XREF_DEFINITION = 8;

enum xref_kind : uint8_t { XK_FILE = 0, XK_IDENT = 1 };

// A name: a file or an identifier (one spelling may be both: two entries).
struct xref_name {
  char* name = nullptr;
  xref_kind kind = XK_IDENT;
  bool is_stop = false;              // on the stop list: never listed
  std::vector<xref_ref> refs;
  xref_name* next = nullptr;         // hash chain
};

// Limits of the table.
constexpr uint32_t XREF_BUCKETS = 16001;
constexpr uint32_t XREF_MAX_NAMES = 16000;
constexpr size_t XREF_MAX_REFS = 5420;

// Settings from the command line and what reading learnt.
struct xref {
  const char* heading = nullptr;             // -H; default the first input's name
  int page_length = 66;                      // -L
  int page_width = 80;                       // -P
  const char* output = nullptr;              // -O; standard output when absent
  std::vector<const char*> omit_files;       // -F prefixes
  std::vector<const char*> omit_idents;      // -X patterns (a digit matches any digit)
  xref_name* buckets[XREF_BUCKETS] = {};
  uint32_t n_names = 0;
  size_t longest_name = 0;                   // of every name entered
  size_t longest_file = 0;                   // of the files kept
  xref_name* current_file = nullptr;         // of the last "~" line
  bool skipping_file = false;                // the current file is omitted (-F)
};

// The entry of (name, kind), made when new.
xref_name* xref_enter(xref* x, const char* name, size_t n, xref_kind kind);
// Enters the words of a stop list; false when it cannot be opened.
bool xref_read_stoplist(xref* x, const char* path);
// Reads one raw cross-reference file (fatal 141 when it cannot be opened).
void xref_read_file(xref* x, const char* path);
// Sorts and prints the listing.
void xref_print(xref* x, FILE* out);
