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
#include <cstring>

#include "coriant.h"

uint8_t held_pairs = 0;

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

// Whether a line is a skip: the line after it must stay one instruction.
bool is_skip_line(const char* text, uint32_t length) {
  static const char* const skips[] = {"btfsc", "btfss", "cpfseq", "cpfsgt", "cpfslt", "decfsz",
                                      "dcfsnz", "incfsz", "infsnz", "tstfsz"};
  if (!length || text[0] != '\t') return false;
  for (const char* s : skips) {
    size_t n = strlen(s);
    if (length > n + 1 && strncmp(text + 1, s, n) == 0 && text[n + 1] == '\t') return true;
  }
  return false;
}

bool after_skip = false;

}  // namespace

uint32_t held_pair_line(const char* text, uint32_t length, char* out, uint32_t capacity) {
  bool skipped = after_skip;
  after_skip = is_skip_line(text, length);
  if (!held_pairs || skipped) return 0;
  static const char head[] = "\taddwf\t";
  const uint32_t head_length = sizeof head - 1;
  if (length <= head_length || strncmp(text, head, head_length) != 0) return 0;
  const char* op = text + head_length;
  const char* end = static_cast<const char*>(memchr(op, ',', length - head_length));
  if (!end) return 0;
  int pair = indirect_pair(op, (size_t)(end - op));
  if (pair < 0 || !(held_pairs & (1u << pair))) return 0;
  int n = snprintf(out, capacity, "\tbcf\tstatus,0,c\n\taddwfc\t%.*s", (int)(length - head_length), op);
  return n > 0 && (uint32_t)n < capacity ? (uint32_t)n : 0;
}

// A 1-byte access pointer whose value is first written in a pair (not loaded
// into it): the high byte of every address it may hold is 0, and the code
// writes the low byte alone.
void held_pair_start(const cg_symbol* v, uint32_t reg) {
  if (reg >= REG_FSR0 && reg <= REG_FSR2 && type_size(v->type) == 1) asm_printf("\tclrf\tfsr%ul+1,c\n", reg - REG_FSR0);
}
