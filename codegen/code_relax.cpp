// Short forms of a function's jumps, once its code is tidied. Templates and the
// switch code write a goto wherever the target may lie beyond a branch's reach
// (the switch code stands after the body; a compare chain skips a goto with
// btfsc). Here the body's instructions are counted in words, so a jump whose
// label lies in the same body within reach becomes short:
//   goto l           -> bra l        (one word instead of two)
//   btfsc status,2   -> bz l         (and btfss / bnz, and the carry: bc, bnc)
//   goto l
// and where the body ends in the plain return of the function's exit code:
//   goto l_end       -> return       (bra l_end too)
//   movlw k          -> retlw k
//   goto l_end
// Every change shortens the code, so a distance measured before any of them
// only shrinks afterwards. A line the count does not know leaves the body as
// it was. Words and skips come from the instruction table (pic18_isa.h).
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "asm_records.h"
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

// What the count needs of a record.
struct body_line {
  const char* mnemonic = "";   // an instruction's, "" for anything else
  const char* operand = "";    // the first operand
  const char* second = "";     // the second, for btfsc status,2
  bool is_label = false;
  bool is_insn = false;
  int words = 0;
  int at = 0;                  // word address from the body's start
};

// Reads one record; false when the count cannot know its size.
bool read_line(const asm_record* r, body_line* b) {
  switch (r->kind) {
    case RK_PASSIVE: case RK_EQUATE: return true;
    case RK_LABEL: b->is_label = true; return true;
    case RK_INSN: break;
    default: return false;
  }
  if (is_in(r->mnemonic, no_code, sizeof no_code / sizeof no_code[0])) return true;
  if (strcmp(r->mnemonic, "dw") == 0) {   // one word a value (a table or the erratum word)
    b->words = r->n_ops > 0 ? r->n_ops : 1;
    return true;
  }
  b->mnemonic = r->mnemonic;
  b->operand = r->n_ops > 0 ? r->ops[0] : "";
  b->second = r->n_ops > 1 ? r->ops[1] : "";
  b->is_insn = true;
  // tblrd and tblwt may stand apart from their "*+" (one word either way).
  b->words = r->isa ? r->isa->words : strcmp(r->mnemonic, "tblrd") == 0 || strcmp(r->mnemonic, "tblwt") == 0;
  return b->words > 0;
}

// A skip by its mnemonic as it stands now (a rewritten line is a skip no more).
bool is_skip(const body_line* b) {
  const isa_row* row = b->is_insn ? isa_row_of(b->mnemonic) : nullptr;
  return row && row->is_skip;
}

// Record i becomes another instruction; the count reads it again.
void replace(asm_record* recs, body_line* b, int i, const char* mnemonic, const char* operand) {
  const char* ops[1] = {operand};
  rec_set_insn(&recs[i], mnemonic, ops, operand ? 1 : 0);
  int at = b[i].at;
  b[i] = body_line{};
  read_line(&recs[i], &b[i]);
  b[i].at = at;
}

}  // namespace

void relax_branches(asm_record* recs, int n, bool is_return_exit) {
  body_line* b = static_cast<body_line*>(xalloc(sizeof(body_line) * (size_t)(n + 1)));
  for (int i = 0; i < n; i++) {
    b[i] = body_line{};
    if (!recs[i].is_deleted && !read_line(&recs[i], &b[i])) {
      free(b);
      return;
    }
  }
  // The label by its name; -1 when it is not in this body (labels are never deleted here).
  body_labels labels;
  body_labels_of_records(&labels, recs, n);
  auto find = [&](const char* name) {
    const body_label* e = body_labels_find(&labels, name);
    return e ? e->at : -1;
  };
  auto previous = [&](int i) {   // the instruction before line i, or -1 (a label between counts as none)
    for (i--; i >= 0; i--) {
      if (recs[i].is_deleted || (!b[i].is_insn && !b[i].is_label && !b[i].words)) continue;
      return b[i].is_insn ? i : -1;   // a label or a data word between counts as none
    }
    return -1;
  };
  auto follows_skip = [&](int i) {
    for (i--; i >= 0; i--)
      if (!recs[i].is_deleted && (b[i].is_insn || b[i].is_label || b[i].words)) return b[i].is_insn && is_skip(&b[i]);
    return false;
  };
  // Labels after which the body holds no more code: the exit's return follows them.
  bool* at_end = static_cast<bool*>(xalloc(sizeof(bool) * (size_t)(n + 1)));
  bool code_after = false;
  for (int i = n - 1; i >= 0; i--) {
    at_end[i] = !code_after && b[i].is_label && !recs[i].is_deleted;
    if (!recs[i].is_deleted && b[i].words) code_after = true;
  }
  if (is_return_exit)
    for (int i = 0; i < n; i++) {   // a bra the tidying or the tail merges wrote returns there too
      if (recs[i].is_deleted || (strcmp(b[i].mnemonic, "goto") != 0 && strcmp(b[i].mnemonic, "bra") != 0)) continue;
      int target = find(b[i].operand);
      if (target < 0 || !at_end[target]) continue;
      int p = previous(i);
      if (p >= 0 && strcmp(b[p].mnemonic, "movlw") == 0 && !follows_skip(p) && !follows_skip(i)) {
        replace(recs, b, p, "retlw", b[p].operand);
        recs[i].is_deleted = true;
      } else {
        replace(recs, b, i, "return", nullptr);
      }
    }
  // Each round counts the words again: what a round shortened brings more labels within reach.
  for (bool changed = true; changed;) {
    changed = false;
    int at = 0;
    for (int i = 0; i < n; i++) {
      b[i].at = at;
      if (!recs[i].is_deleted) at += b[i].words;
    }
    for (int i = 0; i < n; i++) {
      bool is_goto = strcmp(b[i].mnemonic, "goto") == 0;
      if (recs[i].is_deleted || (!is_goto && strcmp(b[i].mnemonic, "bra") != 0)) continue;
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
          replace(recs, b, p, branch, b[i].operand);
          recs[i].is_deleted = changed = true;
          continue;
        }
      }
      int offset = b[target].at - (b[i].at + 1);
      if (is_goto && offset >= -1024 && offset <= 1023) {
        replace(recs, b, i, "bra", b[i].operand);
        changed = true;
      }
    }
  }
  free(at_end);
  free(b);
  body_labels_free(&labels);
}
