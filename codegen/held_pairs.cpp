// Instructions through a file-select pair that holds a register-held pointer.
//
// A held pair is stepped by the accesses themselves (postinc, postdec), so the
// statements after a step reach their target through the pair as it was left.
// On the chip every instruction reads and writes the byte the pair points to
// when it runs. gpsim (0.31) does not for addwf (and bsf, bcf, tstfsz, which
// the description never writes through a pair): once the pair has stepped, it
// reads the byte at the pair's address before the step, until the pair is
// written or read by another kind of instruction, and addwf into wreg does not
// step the pair at all. So addwf through a held pair is written as addwfc from
// a clear carry, which gives the same sum and the same flags, on the chip and in
// gpsim alike.
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "coriant.h"

namespace {

const char* const indirect_names[] = {"indf", "postinc", "postdec", "plusw", "preinc"};

// The pair number (0-2) an operand such as "(postinc1)" or "indf0" reaches, else -1.
int indirect_pair(const char* op, size_t length) {
  while (length && (*op == '(' || *op == ' ')) op++, length--;
  while (length && (op[length - 1] == ')' || op[length - 1] == ' ')) length--;
  for (const char* name : indirect_names) {
    size_t n = strlen(name);
    if (length == n + 1 && strncmp(op, name, n) == 0 && op[n] >= '0' && op[n] <= '2') return op[n] - '0';
  }
  return -1;
}

}  // namespace

// addwf through a held pair (not after a skip, whose next line must stay one instruction) becomes
// bcf status,0 and addwfc with the same operands.
void held_pair_record(function_context* c, asm_list* list) {
  if (list->n == 0) return;
  asm_record* r = &list->recs[list->n - 1];
  bool skipped = c->is_after_skip;
  c->is_after_skip = r->kind == RK_INSN && r->isa && r->isa->is_skip;
  if (!c->held_pairs || skipped || r->kind != RK_INSN || strcmp(r->mnemonic, "addwf") != 0 || r->n_ops < 2) return;
  int pair = indirect_pair(r->ops[0], strlen(r->ops[0]));
  if (pair < 0 || !(c->held_pairs & (1u << pair))) return;
  char** ops = r->ops;
  int n_ops = r->n_ops;
  r->ops = nullptr;
  r->n_ops = 0;
  static const char* const clear_carry[] = {"status", "0", "c"};
  rec_set_insn(r, "bcf", clear_carry, 3);
  rec_add_insn(list, "addwfc", ops, n_ops);
  for (int i = 0; i < n_ops; i++) free(ops[i]);
  free(ops);
}

// A 1-byte access pointer whose value is first written in a pair (not loaded
// into it): the high byte of every address it may hold is 0, and the code
// writes the low byte alone.
void held_pair_start(const cg_symbol* v, uint32_t reg) {
  if (reg < REG_FSR0 || reg > REG_FSR2 || type_size(v->type) != 1) return;
  char high[16];
  snprintf(high, sizeof high, "fsr%ul+1", reg - REG_FSR0);
  asm_insn("clrf", {high, "c"});
}
