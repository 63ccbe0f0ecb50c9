// How often each pattern of the description was selected, for the pattern-
// coverage report: with QUIL18_MD_COVERAGE naming a file, every chain element
// written to the assembly file (not while functions are sized) and every
// rewrite applied counts its pattern, and at the end of a run that wrote its
// code one line per pattern is appended to the file:
//
//   <name> <count> <file>:<line>
//
// The name is the pattern's [label]; a pattern that a set of operators or
// goals in the same head made after the labelled one is "<label>+<k>", the
// k-th after it. tests/e2e/md_coverage.sh sums the lines of many runs.
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "coriant.h"
#include "msg.h"
#include "msg_numbers.h"
#include "os.h"

namespace {

uint32_t* counts = nullptr;   // per pattern number; null when not counting
uint32_t n_counts = 0;
bool is_read = false;

bool is_counting(const md_table_set* t) {
  if (!is_read) {
    is_read = true;
    const char* path = os_getenv("QUIL18_MD_COVERAGE");
    if (path && *path && t->n_patterns) {
      n_counts = t->n_patterns;
      counts = static_cast<uint32_t*>(calloc(n_counts, sizeof *counts));
    }
  }
  return counts != nullptr;
}

// The label of pattern p, or of the labelled pattern of the same head before it with "+k".
std::string pattern_name(const md_table_set* t, uint32_t p) {
  const md_label_row* best = nullptr;
  for (uint32_t i = 0; i < t->n_labels && t->labels[i].pattern <= p; i++) best = &t->labels[i];
  const md_source_line& src = t->source[p];
  if (best && t->source[best->pattern].file == src.file && t->source[best->pattern].line == src.line) {
    if (best->pattern == p) return best->name;
    return std::string(best->name) + "+" + std::to_string(p - best->pattern);
  }
  return std::string(src.file < t->n_files ? t->files[src.file] : "?") + ":" + std::to_string(src.line);
}

}  // namespace

void md_coverage_count(const md_table_set* t, int pattern) {
  if (is_counting(t) && pattern > 0 && (uint32_t)pattern < n_counts) counts[pattern]++;
}

void md_coverage_write(const md_table_set* t) {
  if (!is_counting(t)) return;
  const char* path = os_getenv("QUIL18_MD_COVERAGE");
  std::string text;
  for (uint32_t p = 1; p < n_counts; p++) {
    const md_source_line& src = t->source[p];
    text += pattern_name(t, p) + " " + std::to_string(counts[p]) + " " +
            (src.file < t->n_files ? t->files[src.file] : "?") + ":" + std::to_string(src.line) + "\n";
  }
  // One write of the whole block, so runs appending to one file at once do not interleave.
  FILE* f = fopen(path, "a");
  if (f) setvbuf(f, nullptr, _IONBF, 0);
  bool is_written = f && fwrite(text.data(), 1, text.size(), f) == text.size();
  if (f && fclose(f) != 0) is_written = false;
  if (!is_written) msg_report(MSG_WRITE_ERROR, path);   // fatal
}
