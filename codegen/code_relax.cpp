// Short forms of a function's jumps, once its code is tidied. Templates and the
// switch code write a goto wherever the target may lie beyond a branch's reach
// (the switch code stands after the body; a compare chain skips a goto with
// btfsc). Here the body's instructions are counted in words, so a jump whose
// label lies in the same body within reach becomes short:
//   goto l           -> bra l        (one word instead of two)
//   btfsc status,2   -> bz l         (and btfss / bnz, and the carry: bc, bnc)
//   goto l
// and where the body ends in the plain return of the function's exit code:
//   goto l_end       -> return
//   movlw k          -> retlw k
//   goto l_end
// Every change shortens the code, so a distance measured before any of them
// only shrinks afterwards. A line the count does not know leaves the body as
// it was. Words and skips come from the instruction table (pic18_isa.h).
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "coriant.h"
#include "pic18_isa.h"
#include "xalloc.h"

namespace {

// Directives that place nothing in the code.
const char* const no_code[] = {"line", "file", "opt", "global", "GLOBAL", "signat", "FNSIZE", "FNCALL"};

bool is_in(const char* word, const char* const* list, size_t n) {
  for (size_t i = 0; i < n; i++)
    if (strcmp(word, list[i]) == 0) return true;
  return false;
}

struct body_line {
  char mnemonic[16] = {};
  char operand[96] = {};   // the first operand, without blanks
  char second[16] = {};    // the second, for btfsc status,2
  bool is_label = false;
  bool is_insn = false;
  int words = 0;
  int at = 0;              // word address from the body's start
};

// Reads one line; false when the count cannot know its size.
bool read_line(const char* text, body_line* b) {
  const char* s = text;
  if (*s == 0 || *s == ';') return true;
  if (*s != '\t' && *s != ' ') {
    const char* colon = strchr(s, ':');
    if (!colon) return strstr(s, " equ ") || strstr(s, "\tequ\t");   // "__size_of_f equ ..."
    if (colon[1] != 0 || strpbrk(s, " \t")) return false;
    b->is_label = true;
    return true;
  }
  while (*s == '\t' || *s == ' ') s++;
  if (*s == ';' || *s == 0) return true;
  size_t m = strcspn(s, " \t;");
  if (m == 0 || m >= sizeof b->mnemonic) return false;
  memcpy(b->mnemonic, s, m);
  s += m;
  if (is_in(b->mnemonic, no_code, sizeof no_code / sizeof no_code[0])) return true;
  while (*s == '\t' || *s == ' ') s++;
  size_t k = 0, j = 0;
  for (; *s && *s != ',' && *s != ';'; s++)
    if (*s != ' ' && *s != '\t' && k + 1 < sizeof b->operand) b->operand[k++] = *s;
  if (*s == ',')
    for (s++; *s && *s != ',' && *s != ';'; s++)
      if (*s != ' ' && *s != '\t' && j + 1 < sizeof b->second) b->second[j++] = *s;
  b->is_insn = true;
  if (strcmp(b->mnemonic, "dw") == 0) {   // one word a value (a table or the erratum word)
    b->words = 1;
    for (const char* p = text; *p && *p != ';'; p++) b->words += *p == ',';
    b->is_insn = false;
    return true;
  }
  // tblrd and tblwt may stand apart from their "*+" (one word either way).
  const isa_row* row = isa_row_of(b->mnemonic);
  b->words = row ? row->words : strcmp(b->mnemonic, "tblrd") == 0 || strcmp(b->mnemonic, "tblwt") == 0;
  return b->words > 0;
}

// A skip by its mnemonic as it stands now (a rewritten line is a skip no more).
bool is_skip(const body_line* b) {
  const isa_row* row = b->is_insn ? isa_row_of(b->mnemonic) : nullptr;
  return row && row->is_skip;
}

void replace(char** text, const char* with) {
  free(*text);
  *text = xstrdup(with);
}

}  // namespace

void relax_branches(char** lines, bool* is_deleted, int n, bool is_return_exit) {
  body_line* b = static_cast<body_line*>(xalloc(sizeof(body_line) * (size_t)(n + 1)));
  for (int i = 0; i < n; i++) {
    b[i] = body_line{};
    if (!is_deleted[i] && !read_line(lines[i], &b[i])) {
      free(b);
      return;
    }
  }
  // The label by its name; -1 when it is not in this body.
  auto find = [&](const char* name) {
    for (int i = 0; i < n; i++)
      if (!is_deleted[i] && b[i].is_label && strncmp(lines[i], name, strlen(name)) == 0 &&
          lines[i][strlen(name)] == ':')
        return i;
    return -1;
  };
  auto previous = [&](int i) {   // the instruction before line i, or -1 (a label between counts as none)
    for (i--; i >= 0; i--) {
      if (is_deleted[i] || (!b[i].is_insn && !b[i].is_label && !b[i].words)) continue;
      return b[i].is_insn ? i : -1;   // a label or a data word between counts as none
    }
    return -1;
  };
  auto follows_skip = [&](int i) {
    for (i--; i >= 0; i--)
      if (!is_deleted[i] && (b[i].is_insn || b[i].is_label || b[i].words)) return b[i].is_insn && is_skip(&b[i]);
    return false;
  };
  // Labels after which the body holds no more code: the exit's return follows them.
  bool* at_end = static_cast<bool*>(xalloc(sizeof(bool) * (size_t)(n + 1)));
  bool code_after = false;
  for (int i = n - 1; i >= 0; i--) {
    at_end[i] = !code_after && b[i].is_label && !is_deleted[i];
    if (!is_deleted[i] && b[i].words) code_after = true;
  }
  char text[160];
  if (is_return_exit)
    for (int i = 0; i < n; i++) {
      if (is_deleted[i] || strcmp(b[i].mnemonic, "goto") != 0) continue;
      int target = find(b[i].operand);
      if (target < 0 || !at_end[target]) continue;
      int p = previous(i);
      if (p >= 0 && strcmp(b[p].mnemonic, "movlw") == 0 && !follows_skip(p) && !follows_skip(i)) {
        snprintf(text, sizeof text, "\tretlw\t%s", b[p].operand);
        replace(&lines[p], text);
        snprintf(b[p].mnemonic, sizeof b[p].mnemonic, "retlw");
        is_deleted[i] = true;
      } else {
        replace(&lines[i], "\treturn");
        snprintf(b[i].mnemonic, sizeof b[i].mnemonic, "return");
        b[i].words = 1;
      }
    }
  // Each round counts the words again: what a round shortened brings more labels within reach.
  for (bool changed = true; changed;) {
    changed = false;
    int at = 0;
    for (int i = 0; i < n; i++) {
      b[i].at = at;
      if (!is_deleted[i]) at += b[i].words;
    }
    for (int i = 0; i < n; i++) {
      bool is_goto = strcmp(b[i].mnemonic, "goto") == 0;
      if (is_deleted[i] || (!is_goto && strcmp(b[i].mnemonic, "bra") != 0)) continue;
      int target = find(b[i].operand);
      if (target < 0) continue;
      int p = previous(i);
      bool is_bit_skip = p >= 0 && (strcmp(b[p].mnemonic, "btfsc") == 0 || strcmp(b[p].mnemonic, "btfss") == 0);
      const char* branch = nullptr;
      if (is_bit_skip && strcmp(b[p].operand, "status") == 0 && !follows_skip(p)) {
        bool on_set = strcmp(b[p].mnemonic, "btfsc") == 0;
        if (strcmp(b[p].second, "2") == 0) branch = on_set ? "bz" : "bnz";
        else if (strcmp(b[p].second, "0") == 0) branch = on_set ? "bc" : "bnc";
      }
      if (branch) {
        int offset = b[target].at - (b[p].at + 1);
        if (offset >= -128 && offset <= 127) {
          snprintf(text, sizeof text, "\t%s\t%s", branch, b[i].operand);
          replace(&lines[p], text);
          snprintf(b[p].mnemonic, sizeof b[p].mnemonic, "%s", branch);
          is_deleted[i] = changed = true;
          continue;
        }
      }
      int offset = b[target].at - (b[i].at + 1);
      if (is_goto && offset >= -1024 && offset <= 1023) {
        snprintf(text, sizeof text, "\tbra\t%s", b[i].operand);
        replace(&lines[i], text);
        snprintf(b[i].mnemonic, sizeof b[i].mnemonic, "bra");
        b[i].words = 1;
        changed = true;
      }
    }
  }
  free(at_end);
  free(b);
}
