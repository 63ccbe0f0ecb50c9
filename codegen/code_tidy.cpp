// The last step of a function's code: the instructions its statements wrote
// are read back as a flow graph and what does nothing is left out or done
// more cheaply. Each statement is selected on its own, so the code of one
// often reloads what the one before left in wreg, stores a value into a
// memory temporary only to copy it on, or jumps to the label that follows.
// Two analyses decide what may go: what wreg holds (a constant, or a copy of
// some bytes of the compiled stack or of a memory temporary, forgotten at
// every label, call and store that might change those bytes), and which of
// wreg, the status flags and the temporary bytes a later instruction still
// reads (solved over the function's branches). Any instruction the table
// below does not know, and any computed jump, leaves the function as it was.
#include <cctype>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <array>
#include <initializer_list>
#include <string>
#include <utility>

#include "asm_records.h"
#include "coriant.h"
#include "pic18_isa.h"
#include "xalloc.h"

namespace {
// Liveness bits: wreg, the five status flags, the bytes of the memory temporaries.
constexpr uint64_t L_W = 1;
constexpr int FLAG_SHIFT = 1;   // C, DC, Z, OV, N: status bits 0-4
constexpr uint32_t F_C = 1, F_DC = 2, F_Z = 4, F_OV = 8, F_N = 16, F_ALL = 31, F_ZN = F_Z | F_N;
constexpr int TEMP_SHIFT = 8;
constexpr int N_TEMP_BITS = 32;
constexpr int AUTO_SHIFT = TEMP_SHIFT + N_TEMP_BITS;   // the function's own autos and parameters
constexpr int N_AUTO_BITS = 64 - AUTO_SHIFT;
constexpr uint64_t L_ALL = ~(uint64_t)0;

constexpr uint64_t flag_bits(uint32_t f) { return (uint64_t)f << FLAG_SHIFT; }
constexpr uint64_t L_EXIT = L_W | flag_bits(F_ALL);   // what may be read once the function is left; never its temporaries
constexpr uint64_t L_AUTOS = ~(uint64_t)0 << AUTO_SHIFT;

enum insn_kind : uint8_t {
  IK_FILE_D,      // op f,d[,a]: reads f (unless the row says not), writes f or wreg
  IK_FILE_W,      // op f[,a]: writes f (clrf, setf, movwf, negf)
  IK_FILE_SKIP,   // op f[,d][,a] that skips: reads f, writes f or wreg (decfsz ...) or nothing (cpfseq, tstfsz)
  IK_BIT,         // bcf, bsf, btg f,b[,a]
  IK_BIT_SKIP,    // btfsc, btfss f,b[,a]
  IK_MOVFF,       // movff s,d
  IK_LIT,         // literal ops on wreg
  IK_BRANCH,      // conditional branch to a label
  IK_JUMP,        // bra, goto
  IK_CALL,        // call, rcall
  IK_RETURN,      // return, retfie, retlw
  IK_MEMORY,      // writes some special registers only (lfsr, tblrd, mullw, mulwf)
  IK_MOVLB,       // selects a bank
  IK_NOP,
  IK_NONE,        // an instruction the tidying does not follow
};

// What one instruction does, as the tidying reads it: its kind here, whether it reads wreg and the file,
// the flags it reads and writes, its words. Every row comes from the instruction table (pic18_isa.h).
// A call counts as reading wreg and every flag (the callee may take either) and as writing every flag; a
// return as reading every flag and wreg, unless it writes wreg itself (retlw).
struct insn_row {
  const char* name;
  insn_kind kind;
  bool reads_w;
  bool reads_file;
  uint8_t flags_read;
  uint8_t flags_written;
  uint8_t words;
};
static_assert(F_C == ISA_C && F_DC == ISA_DC && F_Z == ISA_Z && F_OV == ISA_OV && F_N == ISA_N && F_ALL == ISA_STATUS);

// The effects the analyses follow; an instruction with any other (the return stack, program memory's
// write latches, the processor's state) or of another form leaves its function as it was.
constexpr uint16_t MODELLED = ISA_W | ISA_FILE | ISA_DEST | ISA_FSR | ISA_TBLPTR | ISA_TABLAT | ISA_PROD | ISA_BSR;

constexpr insn_kind kind_of(const isa_row& r) {
  switch (r.flow) {
    case FLOW_BRANCH: return IK_BRANCH;
    case FLOW_JUMP: return IK_JUMP;
    case FLOW_CALL: return IK_CALL;
    case FLOW_RETURN: return IK_RETURN;
    case FLOW_SKIP: return r.form == OF_FBA ? IK_BIT_SKIP : IK_FILE_SKIP;
    case FLOW_NEXT: break;
  }
  if ((r.writes & ~MODELLED) != 0 || (r.status_read & ~ISA_C) != 0) return IK_NONE;
  switch (r.form) {
    case OF_FDA: return IK_FILE_D;
    case OF_FBA: return IK_BIT;
    case OF_MOVFF: return IK_MOVFF;
    case OF_FA: return (r.writes & ISA_FILE) ? IK_FILE_W : IK_MEMORY;
    case OF_LIT: return (r.writes & ISA_W) ? IK_LIT : IK_MEMORY;
    case OF_LFSR: return IK_MEMORY;
    case OF_MOVLB: return IK_MOVLB;
    case OF_NONE:
      if (r.writes == 0) return IK_NOP;
      return (r.writes & ~(ISA_TBLPTR | ISA_TABLAT)) == 0 ? IK_MEMORY : IK_NONE;
    default: return IK_NONE;
  }
}

constexpr insn_row tidy_row(const isa_row& r) {
  insn_kind k = kind_of(r);
  bool is_call = k == IK_CALL, is_return = k == IK_RETURN;
  bool reads_w = is_call || (is_return ? (r.writes & ISA_W) == 0 : (r.reads & ISA_W) != 0);
  uint8_t read = is_call || is_return ? F_ALL : r.status_read;
  uint8_t written = is_call ? F_ALL : r.status_written;
  return {r.mnemonic, k, reads_w, (r.reads & ISA_FILE) != 0, read, written, r.words};
}

template <size_t... I>
constexpr std::array<insn_row, sizeof...(I)> tidy_rows(std::index_sequence<I...>) {
  return {tidy_row(isa_table[I])...};
}
constexpr std::array<insn_row, isa_count> insn_table = tidy_rows(std::make_index_sequence<isa_count>());

const insn_row* find_row(const char* name) {
  for (const insn_row& r : insn_table)
    if (strcmp(r.name, name) == 0) return r.kind == IK_NONE ? nullptr : &r;
  return nullptr;
}

enum line_kind : uint8_t { LK_PASSIVE, LK_LABEL, LK_INSN };

// Where a file operand lies, as far as the analyses care.
enum file_class : uint8_t {
  FC_PLAIN,      // some other byte of data memory
  FC_STACK,      // a byte of the compiled stack named by a block symbol or an auto's name
  FC_TEMP,       // a byte of this function's memory temporaries
  FC_W,          // wreg itself
  FC_STATUS,     // the status register
  FC_INDIRECT,   // through a file-select pair
};

struct line {
  asm_record* r = nullptr;     // the instruction as written or as changed: mnemonic, operands, label
  line_kind kind = LK_PASSIVE;
  bool is_deleted = false;
  const insn_row* row = nullptr;
  const char* key = "";        // the file operand without parentheses and bank forms (kept by the tidy's pool)
  const char* key2 = "";       // movff: the destination's
  file_class cls = FC_PLAIN, cls2 = FC_PLAIN;
  int temp = -1, temp2 = -1;   // temporary byte numbers
  int own = -1, own2 = -1;     // bytes of the function's own autos and parameters
  bool to_w = false;           // the destination is wreg
  int bit = -1;                // a bit instruction's bit
  int target = -1;             // branch target: index of the label line, -1 outside the function
  uint64_t live_after = L_ALL;
  uint64_t live_in = L_ALL;
};

struct tidy {
  line* lines = nullptr;
  int n = 0;
  const tidy_setup* setup = nullptr;
  bool is_irregular = false;
  body_labels callees;         // the functions the body calls by name (call g, rcall g), by name
  char** keys = nullptr;       // the keys' texts, whole whatever their length, freed with the tidy
  int n_keys = 0;
  int keys_capacity = 0;
};

// A text kept until the tidy ends: keys and the operands made from them are compared whole.
const char* keep_text(tidy* t, const char* s, size_t n) {
  if (t->n_keys == t->keys_capacity) {
    t->keys_capacity = t->keys_capacity ? 2 * t->keys_capacity : 64;
    t->keys = static_cast<char**>(xrealloc(t->keys, sizeof(char*) * (size_t)t->keys_capacity));
  }
  char* c = static_cast<char*>(xalloc(n + 1));
  memcpy(c, s, n);
  c[n] = 0;
  t->keys[t->n_keys++] = c;
  return c;
}

void free_keys(tidy* t) {
  for (int i = 0; i < t->n_keys; i++) free(t->keys[i]);
  free(t->keys);
  t->keys = nullptr;
  t->n_keys = t->keys_capacity = 0;
}

// "(x)&0ffh", "((x)&4095)", "x" all name x. The key is kept whole, however long the operand: two long
// names that begin alike stay two bytes.
const char* file_key(tidy* t, const char* operand) {
  size_t length = strlen(operand);
  char* buffer = static_cast<char*>(xalloc(length + 24));
  size_t k = 0;
  for (const char* p = operand; *p; p++)
    if (*p != ' ' && *p != '\t') buffer[k++] = *p;
  buffer[k] = 0;
  for (const char* suffix : {"&0ffh", "&4095", "&0FFh"}) {
    char* p;
    while ((p = strstr(buffer, suffix)) != nullptr) memmove(p, p + strlen(suffix), strlen(p + strlen(suffix)) + 1);
  }
  char* key = buffer;
  k = 0;
  for (const char* p = buffer; *p; p++)
    if (*p != '(' && *p != ')') key[k++] = *p;
  key[k] = 0;
  char* plus = strchr(key, '+');   // "x+2+1" is "x+3", "x+0" is "x"
  long sum = 0;
  bool is_sum = plus != nullptr;
  for (char* p = plus; is_sum && *p == '+';) {
    char* end;
    long term = strtol(p + 1, &end, 10);
    if (end == p + 1 || (*end != '+' && *end != 0)) is_sum = false;   // not a sum of numbers: kept as written
    sum += term;
    p = end;
  }
  if (is_sum && sum) snprintf(plus, 22, "+%ld", sum);   // never longer than the terms it replaces
  else if (is_sum) *plus = 0;
  const char* kept = keep_text(t, key, strlen(key));
  free(buffer);
  return kept;
}

// "(key)": an operand written again from a key.
const char* key_operand(tidy* t, const char* key) {
  size_t n = strlen(key);
  char* buffer = static_cast<char*>(xalloc(n + 3));
  buffer[0] = '(';
  memcpy(buffer + 1, key, n);
  buffer[n + 1] = ')';
  buffer[n + 2] = 0;
  const char* kept = keep_text(t, buffer, n + 2);
  free(buffer);
  return kept;
}

bool starts_with(const char* s, const char* prefix) { return strncmp(s, prefix, strlen(prefix)) == 0; }

// The byte number of an own auto's or parameter's name ("f@x", "f@x+1"), or -1.
int own_byte(tidy* t, const char* key) {
  const char* plus = strchr(key, '+');
  size_t n = plus ? (size_t)(plus - key) : strlen(key);
  char* end = nullptr;
  long k = plus ? strtol(plus + 1, &end, 10) : 0;
  if (plus && (end == plus + 1 || *end != 0)) return -2;   // not one byte of a known name
  uint32_t at = 0;
  for (int i = 0; i < t->setup->n_own; i++) {
    const char* name = t->setup->own_names[i];
    if (strlen(name) == n && strncmp(name, key, n) == 0)
      return k >= 0 && (uint32_t)k < t->setup->own_sizes[i] && at + k < N_AUTO_BITS ? (int)(at + k) : -1;
    at += t->setup->own_sizes[i];
  }
  return -1;
}

file_class classify(tidy* t, const char* key, int* temp, int* own) {
  *temp = -1;
  *own = -1;
  if ((strchr(key, '@') || key[0] == '?') && strpbrk(key, "-*/<>|^~ ")) t->is_irregular = true;   // an address the rules cannot read
  if (strcmp(key, "wreg") == 0) return FC_W;
  if (strcmp(key, "status") == 0) return FC_STATUS;
  for (const char* p : {"indf", "postinc", "postdec", "preinc", "plusw"})
    if (starts_with(key, p)) return FC_INDIRECT;
  for (const char* p : {"pcl", "tos", "stkptr"})
    if (starts_with(key, p)) t->is_irregular = true;   // computed jumps and the return stack
  size_t base = strlen(t->setup->temp_base);
  if (strncmp(key, t->setup->temp_base, base) == 0 && (key[base] == '+' || key[base] == 0)) {
    char* end = const_cast<char*>(key + base);
    long offset = key[base] ? strtol(key + base + 1, &end, 10) : 0;
    if (*end == 0 && offset >= (long)t->setup->first_temp) {
      long k = offset - (long)t->setup->first_temp;
      if (k < N_TEMP_BITS) *temp = (int)k;
      return FC_TEMP;
    }
  }
  if (strchr(key, '@')) *own = own_byte(t, key);
  if (*own == -2) {
    *own = -1;
    t->is_irregular = true;
  }
  if (key[0] == '?' || strchr(key, '@')) return FC_STACK;
  return FC_PLAIN;
}

// Operand i, or "" when the line has fewer.
const char* op_of(const line* l, int i) { return i < l->r->n_ops ? l->r->ops[i] : ""; }

void parse_file_operands(tidy* t, line* l) {
  l->key = file_key(t, op_of(l, 0));
  l->cls = classify(t, l->key, &l->temp, &l->own);
  if (l->row->kind == IK_BIT || l->row->kind == IK_BIT_SKIP) {
    // A bit given as an expression ((7)&7, a bit variable's (b)&7) is not known here: -1, any bit.
    l->bit = -1;
    if (l->r->n_ops > 1 && l->r->ops[1][0] >= '0' && l->r->ops[1][0] <= '7' && l->r->ops[1][1] == 0) l->bit = l->r->ops[1][0] - '0';
    for (int i = 2; i < l->r->n_ops; i++)
      if (strcmp(l->r->ops[i], "c") != 0 && strcmp(l->r->ops[i], "b") != 0) t->is_irregular = true;
    return;
  }
  for (int i = 1; i < l->r->n_ops; i++) {
    if (strcmp(l->r->ops[i], "w") == 0) l->to_w = true;
    else if (strcmp(l->r->ops[i], "f") != 0 && strcmp(l->r->ops[i], "c") != 0 && strcmp(l->r->ops[i], "b") != 0)
      t->is_irregular = true;   // numeric destinations and banks are not read here
  }
}

// One body line, as its record gives it: a label in column 0, an instruction the analyses follow, or a
// passive line; anything else leaves the function as it was.
void parse_line(tidy* t, line* l) {
  const asm_record* r = l->r;
  switch (r->kind) {
    case RK_PASSIVE: return;
    case RK_LABEL: l->kind = LK_LABEL; return;
    case RK_INSN: break;
    default: t->is_irregular = true; return;
  }
  l->row = r->isa ? &insn_table[(size_t)(r->isa - isa_table)] : nullptr;
  if (l->row && l->row->kind == IK_NONE) l->row = nullptr;
  if (!l->row) {
    t->is_irregular = true;
    return;
  }
  l->kind = LK_INSN;
  if (r->n_ops > 4) t->is_irregular = true;
  for (int i = 0; i < r->n_ops; i++)   // "bra $+2": a jump to no label (in-line assembly), or an address
    if (names_location_counter(r->ops[i])) t->is_irregular = true;
  switch (l->row->kind) {
    case IK_FILE_D: case IK_FILE_W: case IK_FILE_SKIP: case IK_BIT: case IK_BIT_SKIP:
      parse_file_operands(t, l);
      break;
    case IK_MOVFF:
      l->key = file_key(t, op_of(l, 0));
      l->key2 = file_key(t, op_of(l, 1));
      l->cls = classify(t, l->key, &l->temp, &l->own);
      l->cls2 = classify(t, l->key2, &l->temp2, &l->own2);
      break;
    case IK_MEMORY:
      if (strcmp(r->mnemonic, "mulwf") == 0) parse_file_operands(t, l);
      break;
    default:
      break;
  }
}

bool is_skip(const line* l) {
  return l->kind == LK_INSN && (l->row->kind == IK_FILE_SKIP || l->row->kind == IK_BIT_SKIP);
}

// ---- the flow graph -------------------------------------------------------------------------------

int next_live(tidy* t, int i) {
  for (i++; i < t->n; i++)
    if (!t->lines[i].is_deleted && t->lines[i].kind != LK_PASSIVE) return i;
  return t->n;
}

int prev_insn(tidy* t, int i) {
  for (i--; i >= 0; i--) {
    if (t->lines[i].is_deleted || t->lines[i].kind == LK_PASSIVE) continue;
    return t->lines[i].kind == LK_INSN ? i : -1;
  }
  return -1;
}

bool follows_skip(tidy* t, int i) {
  int p = prev_insn(t, i);
  return p >= 0 && is_skip(&t->lines[p]);
}

// Each jump's and branch's target: the line of its label (looked up by name), or -1 outside the body.
void find_targets(tidy* t) {
  body_labels labels;
  for (int i = 0; i < t->n; i++)
    if (t->lines[i].kind == LK_LABEL && !t->lines[i].is_deleted) body_labels_add(&labels, t->lines[i].r->label, i);
  body_labels_sort(&labels);
  for (int i = 0; i < t->n; i++) {
    line* l = &t->lines[i];
    if (l->kind != LK_INSN || (l->row->kind != IK_BRANCH && l->row->kind != IK_JUMP)) continue;
    const body_label* e = l->r->n_ops == 1 ? body_labels_find(&labels, l->r->ops[0]) : nullptr;
    l->target = e ? e->at : -1;
  }
  body_labels_free(&labels);
  for (int i = 0; i < t->n; i++)   // a skip must skip an instruction, not reach a label
    if (!t->lines[i].is_deleted && is_skip(&t->lines[i]) && next_live(t, i) < t->n &&
        t->lines[next_live(t, i)].kind != LK_INSN)
      t->is_irregular = true;
}

// ---- what an instruction reads and writes ---------------------------------------------------------

uint64_t temp_bit(int temp) { return temp >= 0 ? (uint64_t)1 << (TEMP_SHIFT + temp) : 0; }

uint64_t own_bit(int own) { return own >= 0 ? (uint64_t)1 << (AUTO_SHIFT + own) : 0; }

// A stack byte read by a block-symbol spelling, or one of another name, may be an own auto's byte;
// so may any byte reached through a pointer.
uint64_t file_reads(const line* l, file_class cls, int temp, int bit, int own) {
  if (cls == FC_INDIRECT) return L_AUTOS | (strncmp(l->key, "plusw", 5) == 0 ? L_W : 0);
  if (cls == FC_STACK) return own >= 0 ? own_bit(own) : L_AUTOS;
  switch (cls) {
    case FC_W: return L_W;
    case FC_STATUS: return bit >= 0 && bit < 5 ? flag_bits(1u << bit) : flag_bits(F_ALL);
    case FC_TEMP: return temp >= 0 ? temp_bit(temp) : 0;
    default: return 0;
  }
}

// plusw<n> adds wreg to the address, whichever way the byte is used.
uint64_t address_reads(const line* l) {
  uint64_t r = 0;
  if (l->cls == FC_INDIRECT && strncmp(l->key, "plusw", 5) == 0) r |= L_W;
  if (l->cls2 == FC_INDIRECT && strncmp(l->key2, "plusw", 5) == 0) r |= L_W;
  return r;
}

uint64_t file_writes(file_class cls, int temp, int bit, int own) {
  if (cls == FC_STACK) return own_bit(own);
  switch (cls) {
    case FC_W: return L_W;
    case FC_STATUS: return bit >= 0 && bit < 5 ? flag_bits(1u << bit) : flag_bits(F_ALL);
    case FC_TEMP: return temp_bit(temp);
    default: return 0;
  }
}

void effects(const line* l, uint64_t* reads, uint64_t* writes) {
  const insn_row* r = l->row;
  *reads = flag_bits(r->flags_read) | (r->reads_w ? L_W : 0) | address_reads(l);
  *writes = flag_bits(r->flags_written);
  switch (r->kind) {
    case IK_FILE_D: case IK_FILE_SKIP:
      if (r->reads_file) *reads |= file_reads(l, l->cls, l->temp, -1, l->own);
      if (r->kind == IK_FILE_SKIP && (l->r->mnemonic[0] == 'c' || l->r->mnemonic[0] == 't')) break;
      *writes |= l->to_w ? L_W : file_writes(l->cls, l->temp, -1, l->own);
      break;
    case IK_FILE_W:
      if (r->reads_file) *reads |= file_reads(l, l->cls, l->temp, -1, l->own);
      *writes |= file_writes(l->cls, l->temp, -1, l->own);
      break;
    case IK_BIT: case IK_BIT_SKIP:
      if (l->cls != FC_STATUS || r->kind == IK_BIT_SKIP || strcmp(l->r->mnemonic, "btg") == 0)
        *reads |= file_reads(l, l->cls, l->temp, l->bit, l->own);
      if (r->kind == IK_BIT) *writes |= file_writes(l->cls, l->temp, l->bit, l->own);
      break;
    case IK_MOVFF:
      *reads |= file_reads(l, l->cls, l->temp, -1, l->own);
      *writes |= file_writes(l->cls2, l->temp2, -1, l->own2);
      break;
    case IK_LIT:
      *writes |= L_W;
      break;
    case IK_CALL:
      *reads = L_W | flag_bits(F_ALL) | L_AUTOS;   // a callee never reaches its caller's temporaries; autos by pointer
      *writes = L_W | flag_bits(F_ALL);
      break;
    case IK_RETURN:
      *reads = L_EXIT;
      break;
    case IK_MEMORY:
      if (strcmp(l->r->mnemonic, "mulwf") == 0) *reads |= file_reads(l, l->cls, l->temp, -1, l->own);
      break;
    default:
      break;
  }
}

// ---- liveness ---------------------------------------------------------------------------------------

uint64_t live_at(tidy* t, int i) {   // what is live where line i begins
  int k = i;
  while (k < t->n && (t->lines[k].is_deleted || t->lines[k].kind == LK_PASSIVE)) k++;
  if (k >= t->n)   // the function's exit code follows
    return (t->setup->is_w_result ? L_W : 0) | (t->setup->is_flags_exit ? flag_bits(F_ALL) : 0);
  return t->lines[k].live_in;
}

void solve_liveness(tidy* t) {
  for (int i = 0; i < t->n; i++) t->lines[i].live_in = 0;
  for (bool changed = true; changed;) {
    changed = false;
    for (int i = t->n - 1; i >= 0; i--) {
      line* l = &t->lines[i];
      if (l->is_deleted || l->kind == LK_PASSIVE) continue;
      uint64_t in;
      if (l->kind == LK_LABEL) {
        in = live_at(t, i + 1);
      } else {
        uint64_t out = 0;
        int kind = l->row->kind;
        // A skipped line's successor is reached from the skip too, also when the line is a jump or return.
        if ((kind != IK_JUMP && kind != IK_RETURN) || follows_skip(t, i)) out |= live_at(t, i + 1);
        if (kind == IK_BRANCH || kind == IK_JUMP) out |= l->target >= 0 ? live_at(t, l->target) : L_EXIT | L_AUTOS;
        uint64_t reads, writes;
        effects(l, &reads, &writes);
        l->live_after = out;
        in = follows_skip(t, i) ? out | reads : (out & ~writes) | reads;
      }
      if (in != l->live_in) {
        l->live_in = in;
        changed = true;
      }
    }
  }
}

// ---- what wreg holds ----------------------------------------------------------------------------------

constexpr int MAX_COPIES = 4;
struct w_state {
  int value = -1;                     // a known constant, or -1
  const char* copies[MAX_COPIES] = {};   // bytes known to equal wreg (keys)
  file_class classes[MAX_COPIES] = {};
  int n_copies = 0;
  bool is_zn_of_w = false;            // Z and N describe wreg's value
  const char* const_keys[MAX_COPIES] = {};   // stack and temporary bytes holding known constants
  file_class const_classes[MAX_COPIES] = {};
  int const_values[MAX_COPIES] = {};
  int n_consts = 0;
  uint32_t flags_known = 0;           // status flags of known value
  uint32_t flags_values = 0;
};

int const_of(const w_state* w, const char* key) {
  for (int i = 0; i < w->n_consts; i++)
    if (strcmp(w->const_keys[i], key) == 0) return w->const_values[i];
  return -1;
}

void add_const(w_state* w, const char* key, file_class cls, int value) {
  if ((cls != FC_STACK && cls != FC_TEMP) || value < 0 || w->n_consts == MAX_COPIES) return;
  w->const_classes[w->n_consts] = cls;
  w->const_values[w->n_consts] = value;
  w->const_keys[w->n_consts++] = key;
}

void set_flags(w_state* w, uint32_t known, uint32_t values) {
  w->flags_known |= known;
  w->flags_values = (w->flags_values & ~known) | (values & known);
}

// The flags of a result r (0-255, or -1 unknown) and of a known carry c (-1 unknown).
void result_flags(w_state* w, int r, int c) {
  if (r >= 0) set_flags(w, F_Z | F_N, (r == 0 ? F_Z : 0) | (r & 0x80 ? F_N : 0));
  if (c >= 0) set_flags(w, F_C, c ? F_C : 0);
}

bool holds_copy(const w_state* w, const char* key) {
  for (int i = 0; i < w->n_copies; i++)
    if (strcmp(w->copies[i], key) == 0) return true;
  return false;
}

void add_copy(w_state* w, const char* key, file_class cls) {
  if (cls != FC_STACK && cls != FC_TEMP) return;
  if (holds_copy(w, key) || w->n_copies == MAX_COPIES) return;
  w->classes[w->n_copies] = cls;
  w->copies[w->n_copies++] = key;
}

// Names of special registers and of C objects outside the compiled stack: a store into one never
// changes a byte of the stack.
bool is_outside_stack(const char* key) {
  if (key[0] == '_' && key[1] != '_') return true;
  for (const char* p : {"fsr", "prod", "tblptr", "tablat", "pclath", "bsr", "lat", "port", "tris", "intcon", "pir", "pie",
                        "ipr", "rcon", "t0con", "t1con", "t2con", "t3con", "tmr"})
    if (starts_with(key, p)) return true;
  return false;
}

// The copies a store into key may have changed: the same temporary byte; for an auto's name that
// name and any block-symbol spelling; for a block symbol or a store through a pointer every stack
// byte; for anything not known to lie outside the stack, everything.
bool may_reach(const char* stored, file_class cls, const char* held, file_class held_cls) {
  if (cls == FC_TEMP) return strcmp(held, stored) == 0;
  if (cls == FC_STACK && stored[0] != '?') return strcmp(held, stored) == 0 || (held_cls == FC_STACK && held[0] == '?');
  if (cls == FC_STACK || cls == FC_INDIRECT) return held_cls == FC_STACK;
  return true;
}

void forget_stored(w_state* w, const char* key, file_class cls) {
  if (cls == FC_W || cls == FC_STATUS || (cls == FC_PLAIN && is_outside_stack(key))) return;
  int k = 0;
  for (int i = 0; i < w->n_copies; i++) {
    if (may_reach(key, cls, w->copies[i], w->classes[i])) continue;
    if (k != i) {
      w->copies[k] = w->copies[i];
      w->classes[k] = w->classes[i];
    }
    k++;
  }
  w->n_copies = k;
  k = 0;
  for (int i = 0; i < w->n_consts; i++) {
    if (may_reach(key, cls, w->const_keys[i], w->const_classes[i])) continue;
    if (k != i) {
      w->const_keys[k] = w->const_keys[i];
      w->const_classes[k] = w->const_classes[i];
      w->const_values[k] = w->const_values[i];
    }
    k++;
  }
  w->n_consts = k;
}

int literal_value(const char* text) {
  char* end;
  size_t n = strlen(text);
  long v;
  if (n > 1 && (text[n - 1] == 'h' || text[n - 1] == 'H')) v = strtol(text, &end, 16), end++;
  else v = strtol(text, &end, 10);
  if (*end != 0 || v < 0 || v > 255) return -1;
  return (int)v;
}

// What is known after instruction l, from what was known before it.
void step(w_state* w, const line* l, bool is_conditional, bool is_stack_access) {
  uint64_t reads, writes;
  effects(l, &reads, &writes);
  const insn_row* r = l->row;
  bool writes_file = (r->kind == IK_FILE_D && !l->to_w) || r->kind == IK_FILE_W || r->kind == IK_BIT ||
                     (r->kind == IK_FILE_SKIP && !l->to_w && l->r->mnemonic[0] != 'c' && l->r->mnemonic[0] != 't');
  if (r->kind == IK_CALL || r->kind == IK_RETURN || r->kind == IK_JUMP || (r->kind == IK_MOVLB && !is_stack_access)) {
    *w = w_state{};
    return;
  }
  bool had_source = r->kind == IK_MOVFF && holds_copy(w, l->key);
  bool is_movwf = r->kind == IK_FILE_W && strcmp(l->r->mnemonic, "movwf") == 0;
  int stored = -1;   // the constant a plain store leaves in its byte
  if (is_movwf) stored = w->value;
  else if (r->kind == IK_FILE_W && strcmp(l->r->mnemonic, "clrf") == 0) stored = 0;
  else if (r->kind == IK_FILE_W && strcmp(l->r->mnemonic, "setf") == 0) stored = 255;
  else if (r->kind == IK_MOVFF) stored = const_of(w, l->key);
  int file_value = r->kind == IK_FILE_D ? const_of(w, l->key) : -1;
  int w_value = w->value;
  w_state kept_copies = *w;
  if (l->cls == FC_INDIRECT || l->cls2 == FC_INDIRECT) forget_stored(w, "indf", FC_INDIRECT);   // a pointer moves on
  if (writes_file) forget_stored(w, l->key, l->cls);
  if (r->kind == IK_MOVFF) forget_stored(w, l->key2, l->cls2);
  if (is_movwf && l->cls != FC_INDIRECT) {   // copies of wreg stay: a byte that is one of them now holds wreg too
    memcpy(w->copies, kept_copies.copies, sizeof w->copies);
    memcpy(w->classes, kept_copies.classes, sizeof w->classes);
    w->n_copies = kept_copies.n_copies;
  }
  w->flags_known &= ~r->flags_written;
  if (l->cls == FC_STATUS || l->cls2 == FC_STATUS) w->flags_known = 0;
  if (writes & L_W) {
    uint32_t known = w->flags_known, values = w->flags_values;
    int n_consts = w->n_consts;
    w_state consts = *w;
    *w = w_state{};
    memcpy(w->const_keys, consts.const_keys, sizeof w->const_keys);
    memcpy(w->const_classes, consts.const_classes, sizeof w->const_classes);
    memcpy(w->const_values, consts.const_values, sizeof w->const_values);
    w->n_consts = n_consts;
    w->flags_known = known;
    w->flags_values = values;
    if (is_conditional) {
      w->flags_known = 0;
      return;
    }
    if (r->kind == IK_LIT && strcmp(l->r->mnemonic, "movlw") == 0 && l->r->n_ops == 1) w->value = literal_value(l->r->ops[0]);
    if (r->kind == IK_FILE_D && strcmp(l->r->mnemonic, "movf") == 0) {
      add_copy(w, l->key, l->cls);
      w->value = file_value;
      result_flags(w, file_value, -1);
    }
    if (r->kind == IK_FILE_D && strcmp(l->r->mnemonic, "subwf") == 0 && file_value >= 0 && w_value >= 0) {
      w->value = (file_value - w_value) & 0xFF;
      result_flags(w, w->value, file_value >= w_value);
    }
    w->is_zn_of_w = (r->flags_written & F_ZN) == F_ZN;
    return;
  }
  if (r->flags_written & F_ZN || (writes & flag_bits(F_ZN))) w->is_zn_of_w = false;
  if (is_conditional) {
    w->flags_known = 0;
    return;
  }
  if (is_movwf) add_copy(w, l->key, l->cls);
  if (had_source) add_copy(w, l->key2, l->cls2);
  if (r->kind == IK_FILE_W && stored >= 0) add_const(w, l->key, l->cls, stored);
  if (r->kind == IK_MOVFF && stored >= 0) add_const(w, l->key2, l->cls2, stored);
  if (strcmp(l->r->mnemonic, "clrf") == 0) set_flags(w, F_Z, F_Z);
}

// ---- the rules ----------------------------------------------------------------------------------------

// The line becomes another instruction: its mnemonic and operands, the row it follows.
void set_insn(line* l, const char* mnemonic, std::initializer_list<const char*> ops) {
  rec_set_insn(l->r, mnemonic, ops.begin(), (int)ops.size());
  l->row = find_row(l->r->mnemonic);
}

// The same instruction under another mnemonic, its operands kept.
void set_mnemonic(line* l, const char* mnemonic) {
  rec_set_insn(l->r, mnemonic, l->r->ops, l->r->n_ops);
  l->row = find_row(l->r->mnemonic);
}

bool dead_after(const line* l, uint64_t bits) { return (l->live_after & bits) == 0; }

// The offset in the function's own parameter block of a key naming one byte of the block ("?f",
// "?f+2") or of a parameter in it ("f@x+1"), or -1.
int block_offset(tidy* t, const char* key) {
  const char* plus = strchr(key, '+');
  size_t n = plus ? (size_t)(plus - key) : strlen(key);
  char* end = nullptr;
  long k = plus ? strtol(plus + 1, &end, 10) : 0;
  if (plus && (end == plus + 1 || *end != 0)) return -1;
  if (k < 0) return -1;
  const char* block = t->setup->param_block;
  if (block[0] && strlen(block) == n && strncmp(block, key, n) == 0) return (int)k;
  for (int i = 0; i < t->setup->n_params; i++) {
    const char* name = t->setup->param_names[i];
    if (strlen(name) == n && strncmp(name, key, n) == 0)
      return (uint32_t)k < t->setup->param_sizes[i] ? (int)(t->setup->param_offsets[i] + k) : -1;
  }
  return -1;
}

// prodl and prodh: plain registers of the access bank, whose reads no device sees.
bool is_product_byte(const char* key) { return strcmp(key, "prodl") == 0 || strcmp(key, "prodh") == 0; }

// An instruction whose every effect is dead: it writes only wreg, flags or temporary bytes no one reads.
bool is_useless(tidy* t, int i) {
  line* l = &t->lines[i];
  if (l->kind != LK_INSN || is_skip(l) || follows_skip(t, i)) return false;
  int kind = l->row->kind;
  bool only_w = (kind == IK_LIT) || (kind == IK_FILE_D && l->to_w && (l->cls == FC_STACK || l->cls == FC_TEMP));
  bool only_temp = (kind == IK_FILE_D || kind == IK_FILE_W || kind == IK_BIT) && !l->to_w && l->cls == FC_TEMP &&
                   l->temp >= 0;
  bool only_temp_copy = kind == IK_MOVFF && l->cls2 == FC_TEMP && l->temp2 >= 0 &&
                        (l->cls == FC_STACK || l->cls == FC_TEMP || is_product_byte(l->key));
  bool only_own = (kind == IK_FILE_D || kind == IK_FILE_W || kind == IK_BIT) && !l->to_w && l->cls == FC_STACK &&
                  l->own >= 0;
  bool only_own_copy = kind == IK_MOVFF && l->cls2 == FC_STACK && l->own2 >= 0 &&
                       (l->cls == FC_STACK || l->cls == FC_TEMP);
  // movff x,x of a temporary or a stack byte copies a byte onto itself (a parameter's byte and the
  // same byte of the parameter block are one)
  if (kind == IK_MOVFF && l->cls == l->cls2 && (l->cls == FC_STACK || l->cls == FC_TEMP)) {
    if (strcmp(l->key, l->key2) == 0) return true;
    int from = block_offset(t, l->key);
    if (from >= 0 && from == block_offset(t, l->key2)) return true;
  }
  if (!only_w && !only_temp && !only_temp_copy && !only_own && !only_own_copy) return false;
  if (only_temp_copy && l->cls == FC_TEMP && l->temp == l->temp2) return true;   // a temporary byte onto itself
  uint64_t reads, writes;
  effects(l, &reads, &writes);
  return dead_after(l, writes);
}

// movlw 1 / subwf f,f (addwf f,f) with wreg dead afterwards: decf f,f (incf f,f); the flags are the same.
bool fold_step_by_one(tidy* t, int i) {
  line* l = &t->lines[i];
  if (l->kind != LK_INSN || strcmp(l->r->mnemonic, "movlw") != 0 || l->r->n_ops != 1 || literal_value(l->r->ops[0]) != 1)
    return false;
  if (follows_skip(t, i)) return false;
  int k = next_live(t, i);
  if (k >= t->n) return false;
  line* m = &t->lines[k];
  if (m->kind != LK_INSN || m->to_w || (strcmp(m->r->mnemonic, "subwf") != 0 && strcmp(m->r->mnemonic, "addwf") != 0) ||
      !dead_after(m, L_W) || m->cls == FC_W || m->cls == FC_INDIRECT)
    return false;
  set_mnemonic(m, m->r->mnemonic[0] == 's' ? "decf" : "incf");
  l->is_deleted = true;
  return true;
}

// Whether ",c" reaches the byte named key of the compiled stack or the temporaries: the stack lies in
// the access bank, and key is not a byte of an auto moved out of the stack (an object of its own
// anywhere in RAM, whose name has the autos' form).
bool is_access_stack_byte(const tidy* t, const char* key) {
  if (!t->setup->is_stack_access) return false;
  const char* plus = strchr(key, '+');
  size_t n = plus ? (size_t)(plus - key) : strlen(key);
  for (int i = 0; i < t->setup->n_moved; i++)
    if (strlen(t->setup->moved_names[i]) == n && strncmp(t->setup->moved_names[i], key, n) == 0) return false;
  return true;
}

// A movff rewritten to an instruction of one file operand keeps its destination's
// facts as the line's only operand.
static void keep_destination_only(line* l) {
  l->key = l->key2;
  l->cls = l->cls2;
  l->temp = l->temp2;
  l->own = l->own2;
  l->key2 = "";
  l->cls2 = FC_PLAIN;
  l->temp2 = l->own2 = -1;
}

// movff a,x while wreg holds a copy of a: movwf x, when x lies in the access bank.
bool store_held_copy(tidy* t, line* l, const w_state* w) {
  if (!t->setup->is_stack_access || l->kind != LK_INSN || l->row->kind != IK_MOVFF) return false;
  if (l->cls2 != FC_STACK && l->cls2 != FC_TEMP) return false;
  if (!is_access_stack_byte(t, l->key2)) return false;
  if (!holds_copy(w, l->key)) return false;
  set_insn(l, "movwf", {key_operand(t, l->key2), "c"});
  keep_destination_only(l);
  return true;
}

// Writes the line again from its parts, for an operand in the access bank.
void rewrite_file_line(line* l) {
  std::string parenthesized = "(" + std::string(l->key) + ")";
  const char* operand = parenthesized.c_str();
  if (l->row->kind == IK_BIT || l->row->kind == IK_BIT_SKIP)
    set_insn(l, l->r->mnemonic, {operand, op_of(l, 1), "c"});
  else if (l->row->kind == IK_MOVFF)
    set_insn(l, "movff", {l->key, l->key2});
  else if (l->row->kind == IK_FILE_W || l->row->kind == IK_MEMORY)
    set_insn(l, l->r->mnemonic, {operand, "c"});
  else
    set_insn(l, l->r->mnemonic, {operand, "c", l->to_w ? "w" : "f"});
}

// Whether a block symbol names (a byte of) the block of another function the body calls, "?g+n" or
// "??g+n".
bool is_callee_block(const tidy* t, const char* key) {
  if (key[0] != '?') return false;
  std::string name(key + (key[1] == '?' ? 2 : 1));
  name.resize(strcspn(name.c_str(), "+"));
  const char* own = t->setup->param_block[0] == '?' ? t->setup->param_block + 1 : "";
  return name != own && body_labels_find(&t->callees, name.c_str()) != nullptr;
}

// A block symbol and an auto's name may be one byte; not a callee's block and the body's own autos
// and parameters, which the compiled stack never lays over each other (callers and callees never
// share bytes).
bool names_may_meet(tidy* t, const char* a, const char* b) {
  if (strcmp(a, b) == 0) return true;
  if ((a[0] == '?') == (b[0] == '?')) return false;
  const char* block = a[0] == '?' ? a : b;
  const char* name = a[0] == '?' ? b : a;
  return !is_callee_block(t, block) || (own_byte(t, name) < 0 && block_offset(t, name) < 0);
}

// movwf t, where wreg holds a copy of the stack byte x, begins a straight run that works on t and
// ends storing into x; when nothing in between touches x and t is dead afterwards, the run works on x.
bool work_in_place(tidy* t, int i, const w_state* w) {
  line* l = &t->lines[i];
  if (!t->setup->is_stack_access || strcmp(l->r->mnemonic, "movwf") != 0 || l->cls != FC_TEMP || l->temp < 0) return false;
  const char* x = nullptr;
  for (int c = 0; c < w->n_copies && !x; c++)   // only an auto's or parameter's name in the access bank
    if (w->copies[c][0] != '?' && is_access_stack_byte(t, w->copies[c])) x = w->copies[c];
  if (!x) return false;
  int k = next_live(t, i);
  for (; k < t->n; k = next_live(t, k)) {
    line* m = &t->lines[k];
    if (m->kind != LK_INSN || is_skip(m) || m->row->kind == IK_BRANCH || m->row->kind == IK_JUMP ||
        m->row->kind == IK_CALL || m->row->kind == IK_RETURN || m->cls == FC_INDIRECT || m->cls2 == FC_INDIRECT)
      return false;
    if (strcmp(m->r->mnemonic, "movwf") == 0 && strcmp(m->key, x) == 0) break;
    if ((m->cls == FC_STACK && names_may_meet(t, m->key, x)) || (m->cls2 == FC_STACK && names_may_meet(t, m->key2, x)))
      return false;
  }
  int temp = l->temp;
  if (k >= t->n || !dead_after(&t->lines[k], temp_bit(temp))) return false;
  for (int j = i; j < k; j = next_live(t, j)) {
    line* m = &t->lines[j];
    if (m->cls == FC_TEMP && m->temp == temp) {
      m->key = x;
      m->cls = FC_STACK;
      m->temp = -1;
      m->own = own_byte(t, x);
      rewrite_file_line(m);
    }
    if (m->cls2 == FC_TEMP && m->temp2 == temp) {
      m->key2 = x;
      m->cls2 = FC_STACK;
      m->temp2 = -1;
      m->own2 = own_byte(t, x);
      rewrite_file_line(m);
    }
  }
  return true;
}

// A conditional branch on a flag of known value: always taken, it becomes bra (the target is as near
// as it was); never taken, it goes.
bool fold_known_branch(tidy* t, line* l, const w_state* w) {
  if (l->row->kind != IK_BRANCH || l->target < 0 || (w->flags_known & l->row->flags_read) != l->row->flags_read)
    return false;
  bool is_set = (w->flags_values & l->row->flags_read) != 0;
  bool is_taken = l->r->mnemonic[1] == 'n' && l->r->mnemonic[2] != 0 ? !is_set : is_set;   // bnc, bnz, bnn, bnov
  if (strcmp(l->r->mnemonic, "bn") == 0) is_taken = is_set;
  if (!is_taken) {
    l->is_deleted = true;
    return true;
  }
  set_insn(l, "bra", {op_of(l, 0)});
  (void)t;
  return true;
}

// xorwf, iorwf, addwf x,f with wreg 0 change nothing but flags no one reads.
bool drop_zero_operation(line* l, const w_state* w) {
  if (w->value != 0 || l->row->kind != IK_FILE_D || l->to_w || (l->cls != FC_STACK && l->cls != FC_TEMP)) return false;
  uint32_t written = strcmp(l->r->mnemonic, "addwf") == 0 ? F_ALL
                     : strcmp(l->r->mnemonic, "xorwf") == 0 || strcmp(l->r->mnemonic, "iorwf") == 0 ? F_ZN : 0;
  if (!written || !dead_after(l, flag_bits(written))) return false;
  l->is_deleted = true;
  return true;
}

// movwf f while wreg holds 0 or 255: clrf f or setf f (clrf only where Z is dead), so that a movlw
// feeding only such stores goes as useless; f a byte of the compiled stack, a temporary, or reached
// through a file-select pair (the usual clrf postinc0), never a register whose read might act.
bool store_known_constant(line* l, const w_state* w) {
  if (strcmp(l->r->mnemonic, "movwf") != 0 || (w->value != 0 && w->value != 255)) return false;
  if (l->cls != FC_STACK && l->cls != FC_TEMP && l->cls != FC_INDIRECT) return false;
  if (w->value == 0 && !dead_after(l, flag_bits(F_Z))) return false;
  const char* mnemonic = w->value == 0 ? "clrf" : "setf";
  set_mnemonic(l, mnemonic);
  return true;
}

// movff t,x where t is known to hold 0 or 255 (a temporary or stack byte just cleared or set): clrf x
// or setf x, x a byte of the compiled stack in the access bank or a temporary (clrf only where Z is
// dead or already set); the store into t then goes when nothing else reads it.
bool copy_known_constant(tidy* t, line* l, const w_state* w) {
  if (l->row->kind != IK_MOVFF || l->r->n_ops != 2 || (l->cls2 != FC_STACK && l->cls2 != FC_TEMP) ||
      !is_access_stack_byte(t, l->key2))
    return false;
  int v = const_of(w, l->key);
  if (v != 0 && v != 255) return false;
  bool z_set = (w->flags_known & F_Z) && (w->flags_values & F_Z);
  if (v == 0 && !z_set && !dead_after(l, flag_bits(F_Z))) return false;
  set_insn(l, v == 0 ? "clrf" : "setf", {l->r->ops[1], "c"});
  keep_destination_only(l);
  l->to_w = false;
  return true;
}

// movf t,w of a temporary or stack byte known to hold k (just cleared, set or stored): movlw k, when
// Z and N are read no more; the store into t then goes when nothing else reads it.
bool load_known_constant(line* l, const w_state* w) {
  if (strcmp(l->r->mnemonic, "movf") != 0 || !l->to_w || (l->cls != FC_STACK && l->cls != FC_TEMP) ||
      !dead_after(l, flag_bits(F_ZN)))
    return false;
  int v = const_of(w, l->key);
  if (v < 0) return false;
  char value[16];
  snprintf(value, sizeof value, "%d", v);
  set_insn(l, "movlw", {value});
  l->key = "";
  l->cls = FC_PLAIN;
  l->temp = l->own = -1;
  l->to_w = false;
  return true;
}

// A byte as the bit walk (tidy_bits.cpp) sees it.
tb_operand bit_operand(tidy* t, const char* key, file_class cls) {
  switch (cls) {
    case FC_W: return {"wreg", TB_W, true};
    case FC_STATUS: return {key, TB_NONE, false};
    case FC_INDIRECT: return {key, TB_INDIRECT, false};
    case FC_TEMP: return {key, TB_TEMP, true};
    case FC_STACK: return {key, key[0] == '?' ? TB_BLOCK : TB_STACK, !t->setup->has_volatile_own};
    default: return {key, is_outside_stack(key) ? TB_NONE : TB_ALL, false};
  }
}

tb_insn bit_insn(tidy* t, const line* l, bool is_conditional) {
  tb_insn x;
  int kind = l->row->kind;
  x.mnemonic = l->r->mnemonic;
  x.file = bit_operand(t, l->key, l->cls);
  x.dest = bit_operand(t, l->key2, l->cls2);
  x.to_w = l->to_w;
  if ((kind == IK_BIT || kind == IK_BIT_SKIP) && l->r->n_ops > 1) x.bit = tb_bit_number(l->r->ops[1]);
  if (kind == IK_LIT && l->r->n_ops == 1) x.literal = literal_value(l->r->ops[0]);
  x.is_skip = is_skip(l);
  x.is_conditional = is_conditional;
  x.is_jump = kind == IK_JUMP;
  x.is_flow = kind == IK_CALL || kind == IK_RETURN || (kind == IK_MOVLB && !t->setup->is_stack_access);
  x.writes_file = (kind == IK_FILE_D && !l->to_w) || kind == IK_FILE_W || kind == IK_BIT ||
                  (kind == IK_FILE_SKIP && !l->to_w && l->r->mnemonic[0] != 'c' && l->r->mnemonic[0] != 't');
  x.writes_dest = kind == IK_MOVFF;
  uint64_t reads, writes;
  effects(l, &reads, &writes);
  x.writes_w = (writes & L_W) != 0;
  return x;
}

// A bcf or bsf of a bit already so goes; a btfsc or btfss on a bit of known value goes when it never
// skips, and with the line it skips when it always does (a bit of a stack or temporary byte or of wreg).
bool fold_known_bit(tidy* t, int i, const tb_state* bits) {
  line* l = &t->lines[i];
  if ((l->row->kind != IK_BIT && l->row->kind != IK_BIT_SKIP) || l->r->n_ops < 2) return false;
  int v = tb_bit(bits, bit_operand(t, l->key, l->cls), tb_bit_number(l->r->ops[1]));
  const char* m = l->r->mnemonic;
  if (v < 0 || strcmp(m, "btg") == 0) return false;
  if (l->row->kind == IK_BIT) {
    if ((strcmp(m, "bsf") == 0) != (v == 1)) return false;
    l->is_deleted = true;
    return true;
  }
  if ((strcmp(m, "btfss") == 0) == (v == 1)) {   // it always skips: the line it skips goes with it
    int k = next_live(t, i);
    if (k >= t->n || t->lines[k].kind != LK_INSN) return false;
    t->lines[k].is_deleted = true;
  }
  l->is_deleted = true;
  return true;
}

// A forward walk: loads of what wreg already holds go, copies from it are stored from wreg.
bool forward_rules(tidy* t) {
  w_state w;
  tb_state bits;
  bool changed = false;
  for (int i = 0; i < t->n; i++) {
    line* l = &t->lines[i];
    if (l->is_deleted || l->kind == LK_PASSIVE) continue;
    if (l->kind == LK_LABEL) {
      w = w_state{};
      bits = tb_state{};
      continue;
    }
    bool is_conditional = follows_skip(t, i);
    if (!is_conditional && fold_known_bit(t, i, &bits)) {
      changed = true;
      continue;
    }
    if (!is_conditional && !is_skip(l)) {
      if (strcmp(l->r->mnemonic, "movlw") == 0 && l->r->n_ops == 1 && w.value >= 0 && literal_value(l->r->ops[0]) == w.value) {
        l->is_deleted = changed = true;
        continue;
      }
      if (strcmp(l->r->mnemonic, "movf") == 0 && l->to_w && holds_copy(&w, l->key) &&
          (w.is_zn_of_w || dead_after(l, flag_bits(F_ZN)))) {
        l->is_deleted = changed = true;
        continue;
      }
      if (load_known_constant(l, &w)) changed = true;
      if (strcmp(l->r->mnemonic, "movwf") == 0 && l->cls != FC_INDIRECT && holds_copy(&w, l->key)) {
        l->is_deleted = changed = true;   // the byte already holds wreg's value
        continue;
      }
      if (fold_known_branch(t, l, &w) || drop_zero_operation(l, &w)) {
        changed = true;
        if (l->is_deleted) continue;
      }
      if (store_held_copy(t, l, &w)) changed = true;
      if (store_known_constant(l, &w)) changed = true;
      if (copy_known_constant(t, l, &w)) changed = true;
      if (work_in_place(t, i, &w)) {
        changed = true;
        bits = tb_state{};
        continue;   // the walk starts again in the next round
      }
    }
    step(&w, l, is_conditional, t->setup->is_stack_access);
    tb_step(&bits, bit_insn(t, l, is_conditional));
  }
  return changed;
}

// A jump or branch to the label that follows it goes (unless a skip guards it); so does what follows
// an unguarded jump or return up to the next label, which nothing reaches. The records' pass
// (drop_jumps_to_next of body_jumps.cpp, which the tail merges run too) does it on the lines'
// deletions, handed over and back.
bool drop_jumps_to_next(tidy* t, asm_list* list) {
  for (int i = 0; i < t->n; i++) list->recs[i].is_deleted = t->lines[i].is_deleted;
  bool changed = drop_jumps_to_next(list);
  for (int i = 0; i < t->n; i++) t->lines[i].is_deleted = list->recs[i].is_deleted;
  return changed;
}

// The words of the instructions before each line (words[n] all of them): the words from line a up
// to line b are words[b] - words[a].
int* words_before(tidy* t) {
  int* words = static_cast<int*>(xalloc(sizeof(int) * (size_t)(t->n + 1)));
  words[0] = 0;
  for (int k = 0; k < t->n; k++) {
    const line* m = &t->lines[k];
    words[k + 1] = words[k] + (m->is_deleted || m->kind != LK_INSN ? 0 : m->row->words);
  }
  return words;
}

// A branch or jump to a label whose first instruction is a jump, or a branch on the same condition
// (nothing between changes the flags), goes to that one's target straight, when the target stays well
// within a branch's reach (so the assembler need not lengthen it). Not a branch after a skip, which the
// assembler could not lengthen.
bool thread_jumps(tidy* t) {
  bool changed = false;
  int* words = words_before(t);   // nothing goes here, so the counts hold throughout
  for (int i = 0; i < t->n; i++) {
    line* l = &t->lines[i];
    if (l->is_deleted || l->kind != LK_INSN || (l->row->kind != IK_BRANCH && l->row->kind != IK_JUMP) ||
        l->target < 0 || l->r->n_ops != 1 || follows_skip(t, i))
      continue;
    for (int hops = 0; hops < 8; hops++) {
      int k = next_live(t, l->target);
      while (k < t->n && t->lines[k].kind == LK_LABEL) k = next_live(t, k);
      if (k >= t->n) break;
      const line* m = &t->lines[k];
      if (m->kind != LK_INSN || m->target < 0 || m->r->n_ops != 1 || m->target == l->target || k == i) break;
      bool same = m->row->kind == IK_JUMP || (m->row->kind == IK_BRANCH && strcmp(m->r->mnemonic, l->r->mnemonic) == 0);
      if (!same) break;
      int reach = strcmp(l->r->mnemonic, "goto") == 0 ? 1 << 30 : strcmp(l->r->mnemonic, "bra") == 0 ? 900 : 100;
      if (abs(words[m->target] - words[i]) > reach) break;
      set_insn(l, l->r->mnemonic, {m->r->ops[0]});
      l->target = m->target;
      changed = true;
    }
  }
  free(words);
  return changed;
}

// decf x,f / movf x,w / xorlw 0FFh / bnz l (bz l): x was not 0 before the decrement exactly when
// it left the carry set, so bc l (bnc l), when neither wreg nor Z and N are read afterwards.
bool fold_count_down(tidy* t, int i) {
  line* d = &t->lines[i];
  if (d->kind != LK_INSN || strcmp(d->r->mnemonic, "decf") != 0 || d->to_w || follows_skip(t, i) ||
      (d->cls != FC_STACK && d->cls != FC_TEMP))   // the read it drops must not be one a device sees
    return false;
  int k1 = next_live(t, i), k2 = k1 < t->n ? next_live(t, k1) : t->n, k3 = k2 < t->n ? next_live(t, k2) : t->n;
  if (k3 >= t->n) return false;
  line *m = &t->lines[k1], *x = &t->lines[k2], *b = &t->lines[k3];
  if (m->kind != LK_INSN || strcmp(m->r->mnemonic, "movf") != 0 || !m->to_w || strcmp(m->key, d->key) != 0) return false;
  if (x->kind != LK_INSN || strcmp(x->r->mnemonic, "xorlw") != 0 || x->r->n_ops != 1 || literal_value(x->r->ops[0]) != 255)
    return false;
  if (b->kind != LK_INSN || (strcmp(b->r->mnemonic, "bnz") != 0 && strcmp(b->r->mnemonic, "bz") != 0) || b->r->n_ops != 1 ||
      !dead_after(b, L_W | flag_bits(F_ZN)))
    return false;
  set_insn(b, b->r->mnemonic[1] == 'n' ? "bc" : "bnc", {b->r->ops[0]});
  m->is_deleted = x->is_deleted = true;
  return true;
}

// op x,w / movwf x: op x,f, when wreg is not read afterwards (the flags are the same).
bool operate_in_place(tidy* t, int i) {
  line* l = &t->lines[i];
  if (l->kind != LK_INSN || l->row->kind != IK_FILE_D || !l->to_w || strcmp(l->r->mnemonic, "movf") == 0 ||
      l->cls == FC_INDIRECT || l->cls == FC_W || l->cls == FC_STATUS || follows_skip(t, i))
    return false;
  int k = next_live(t, i);
  if (k >= t->n) return false;
  line* m = &t->lines[k];
  if (m->kind != LK_INSN || strcmp(m->r->mnemonic, "movwf") != 0 || strcmp(m->key, l->key) != 0 || !dead_after(m, L_W))
    return false;
  int last = l->r->n_ops - 1;
  if (last < 1 || strcmp(l->r->ops[last], "w") != 0) return false;
  rec_set_op(l->r, last, "f");
  l->to_w = false;
  m->is_deleted = true;
  return true;
}

// bcf status,0 / (loads) / addwfc x,d: addwf x,d, which adds the same and leaves the same flags, when
// nothing between reads or changes the carry (not through a file-select pair, which gpsim does not step
// for addwf into wreg).
bool add_without_carry(tidy* t, int i) {
  line* l = &t->lines[i];
  if (l->kind != LK_INSN || strcmp(l->r->mnemonic, "bcf") != 0 || l->cls != FC_STATUS || l->bit != 0 || follows_skip(t, i))
    return false;
  for (int k = next_live(t, i); k < t->n; k = next_live(t, k)) {
    line* m = &t->lines[k];
    if (m->kind != LK_INSN || is_skip(m)) return false;
    if (strcmp(m->r->mnemonic, "addwfc") == 0) {
      if (m->cls == FC_INDIRECT || m->cls == FC_STATUS) return false;
      set_mnemonic(m, "addwf");
      l->is_deleted = true;
      return true;
    }
    uint64_t reads, writes;
    effects(m, &reads, &writes);
    if (m->row->kind == IK_BRANCH || m->row->kind == IK_JUMP || m->row->kind == IK_CALL || m->row->kind == IK_RETURN ||
        ((reads | writes) & flag_bits(F_C)))
      return false;
  }
  return false;
}

// op x,f / movf x,w: the op already set Z and N from the byte it wrote, so the reload goes when wreg
// is not read afterwards (the other flags are left as the op left them either way). Only stack and
// temporary bytes, whose reads no device sees.
bool drop_reload_of_result(tidy* t, int i) {
  line* m = &t->lines[i];
  if (m->kind != LK_INSN || strcmp(m->r->mnemonic, "movf") != 0 || !m->to_w || follows_skip(t, i) ||
      (m->cls != FC_STACK && m->cls != FC_TEMP) || !dead_after(m, L_W))
    return false;
  int p = prev_insn(t, i);
  if (p < 0 || follows_skip(t, p)) return false;
  line* op = &t->lines[p];
  if (op->row->kind != IK_FILE_D || op->to_w || (op->row->flags_written & F_ZN) != F_ZN || strcmp(op->key, m->key) != 0)
    return false;
  m->is_deleted = true;
  return true;
}

// movff a,t ... movff t,x: movff a,x in the first line's place, when t is a temporary byte no one
// reads afterwards and the lines between are copies into other temporaries that neither read x
// nor touch a, t or a file-select pair (a product's bytes moved out of prodl and prodh, then on).
// movwf t is movff wreg,t here.
bool copy_once(tidy* t, int i) {
  line* l = &t->lines[i];
  if (l->kind == LK_INSN && strcmp(l->r->mnemonic, "movwf") == 0 && l->cls == FC_TEMP && l->temp >= 0 &&
      !follows_skip(t, i)) {
    int k = next_live(t, i);
    if (k >= t->n) return false;
    line* m = &t->lines[k];
    if (m->kind != LK_INSN || m->row->kind != IK_MOVFF || m->r->n_ops != 2 || m->cls != FC_TEMP || m->temp != l->temp ||
        m->cls2 == FC_INDIRECT || !dead_after(m, temp_bit(l->temp)))
      return false;
    set_insn(m, "movff", {"wreg", m->r->ops[1]});
    m->key = "wreg";
    m->cls = FC_W;
    m->temp = m->own = -1;
    l->is_deleted = true;
    return true;
  }
  if (l->kind != LK_INSN || l->row->kind != IK_MOVFF || l->cls2 != FC_TEMP || l->temp2 < 0 || l->r->n_ops != 2 ||
      l->cls == FC_INDIRECT || (l->cls == FC_TEMP && l->temp == l->temp2) || follows_skip(t, i))
    return false;
  int k = next_live(t, i);
  for (; k < t->n; k = next_live(t, k)) {
    line* m = &t->lines[k];
    if (m->kind != LK_INSN || m->row->kind != IK_MOVFF || m->r->n_ops != 2 || is_skip(m) || follows_skip(t, k) ||
        m->cls == FC_INDIRECT || m->cls2 == FC_INDIRECT)
      return false;
    if (m->cls == FC_TEMP && m->temp == l->temp2) break;
    if (m->cls2 != FC_TEMP || m->temp2 == l->temp2 || (l->cls == FC_TEMP && m->temp2 == l->temp)) return false;
  }
  if (k >= t->n || !dead_after(&t->lines[k], temp_bit(l->temp2))) return false;
  line* m = &t->lines[k];
  for (int j = next_live(t, i); j < k; j = next_live(t, j)) {   // the copies between neither read nor write x
    const line* c = &t->lines[j];
    if (strcmp(c->key, m->key2) == 0 || (c->cls == FC_STACK && m->cls2 == FC_STACK && names_may_meet(t, c->key, m->key2)) ||
        (m->cls2 == FC_TEMP && c->temp2 == m->temp2))
      return false;
  }
  set_insn(l, "movff", {l->r->ops[0], m->r->ops[1]});
  l->key2 = m->key2;
  l->cls2 = m->cls2;
  l->temp2 = m->temp2;
  l->own2 = m->own2;
  m->is_deleted = true;
  return true;
}

// Whether line m may change the byte named key (prodl, prodh, or a temporary byte).
bool may_write(const line* m, const char* key) {
  switch (m->row->kind) {
    case IK_FILE_D: case IK_FILE_SKIP:
      if (m->to_w || (m->row->kind == IK_FILE_SKIP && (m->r->mnemonic[0] == 'c' || m->r->mnemonic[0] == 't'))) return false;
      return m->cls == FC_INDIRECT || strcmp(m->key, key) == 0;
    case IK_FILE_W: case IK_BIT: return m->cls == FC_INDIRECT || strcmp(m->key, key) == 0;
    case IK_BIT_SKIP: return false;
    case IK_MOVFF: return m->cls2 == FC_INDIRECT || strcmp(m->key2, key) == 0;
    case IK_MEMORY: return strcmp(m->r->mnemonic, "mulwf") == 0 || strcmp(m->r->mnemonic, "mullw") == 0;
    case IK_LIT: case IK_MOVLB: case IK_NOP: return false;
    default: return true;
  }
}

// movff p,t ... op t,w: op p,w, where p is prodl or prodh and a straight run between changes neither
// p nor t (a product's byte read where it lies, not through the temporary it was copied into); the
// copy goes once t is read no more (is_useless).
bool read_product_byte(tidy* t, int i) {
  line* l = &t->lines[i];
  if (l->kind != LK_INSN || l->row->kind != IK_MOVFF || l->r->n_ops != 2 || l->cls2 != FC_TEMP || l->temp2 < 0 ||
      !is_product_byte(l->key) || follows_skip(t, i))
    return false;
  bool changed = false;
  for (int k = next_live(t, i); k < t->n; k = next_live(t, k)) {
    line* m = &t->lines[k];
    if (m->kind != LK_INSN) break;
    if (m->row->kind == IK_FILE_D && m->to_w && m->cls == FC_TEMP && m->temp == l->temp2) {
      set_insn(m, m->r->mnemonic, {l->key, "w", "c"});
      m->key = l->key;
      m->cls = FC_PLAIN;
      m->temp = m->own = -1;
      changed = true;
      continue;
    }
    if (may_write(m, l->key) || may_write(m, l->key2)) break;
  }
  return changed;
}

// movf a,w / movff wreg,x: movff a,x, when neither wreg nor Z and N are read afterwards.
bool load_into_copy(tidy* t, int i) {
  line* l = &t->lines[i];
  if (l->kind != LK_INSN || strcmp(l->r->mnemonic, "movf") != 0 || !l->to_w || l->cls == FC_W || l->cls == FC_STATUS ||
      l->r->n_ops < 2 || follows_skip(t, i))
    return false;
  int k = next_live(t, i);
  if (k >= t->n) return false;
  line* m = &t->lines[k];
  if (m->kind != LK_INSN || m->row->kind != IK_MOVFF || m->cls != FC_W || m->r->n_ops != 2 ||
      !dead_after(m, L_W | flag_bits(F_ZN)))
    return false;
  // The key is the whole address (bank forms stripped), as movff names it.
  set_insn(m, "movff", {l->key, m->r->ops[1]});
  m->key = l->key;
  m->cls = l->cls;
  m->temp = l->temp;
  m->own = l->own;
  l->is_deleted = true;
  return true;
}

// ---- the bank selected ------------------------------------------------------------------------------
// Each statement selects its bank afresh after a label, so a loop selects the same bank on every
// pass. What bsr holds where each line begins is solved over the function's branches (unknown at the
// entry, after a call and after anything that may write bsr); a movlb of the bank already selected
// goes. BSR_OPEN marks a line no path has reached yet.
constexpr int BSR_OPEN = -2, BSR_UNKNOWN = -1;

int bsr_meet(int a, int b) { return a == BSR_OPEN ? b : b == BSR_OPEN || a == b ? a : BSR_UNKNOWN; }

bool writes_bsr(const line* l) {
  switch (l->row->kind) {
    case IK_CALL: return true;
    case IK_FILE_D: case IK_FILE_W: case IK_FILE_SKIP: case IK_BIT:
      return l->cls == FC_INDIRECT || (!l->to_w && strcmp(l->key, "bsr") == 0);
    case IK_MOVFF: return l->cls2 == FC_INDIRECT || strcmp(l->key2, "bsr") == 0;
    default: return false;
  }
}

int bsr_after(const line* l, int in) {
  if (l->row->kind == IK_MOVLB) return l->r->n_ops == 1 && literal_value(l->r->ops[0]) >= 0 ? literal_value(l->r->ops[0]) : BSR_UNKNOWN;
  return writes_bsr(l) ? BSR_UNKNOWN : in;
}

bool drop_known_banks(tidy* t) {
  int* in = static_cast<int*>(xalloc(sizeof(int) * (size_t)(t->n + 1)));
  for (int i = 0; i <= t->n; i++) in[i] = BSR_OPEN;
  in[0] = BSR_UNKNOWN;
  for (bool changed = true; changed;) {
    changed = false;
    auto reach = [&](int k, int v) {
      int m = bsr_meet(in[k], v);
      if (m != in[k]) in[k] = m, changed = true;
    };
    for (int i = 0; i < t->n; i++) {
      line* l = &t->lines[i];
      if (in[i] == BSR_OPEN) continue;
      if (l->is_deleted || l->kind != LK_INSN) {
        reach(i + 1, in[i]);
        continue;
      }
      int out = bsr_after(l, in[i]);
      if (follows_skip(t, i)) reach(i + 1, in[i]);   // the path that skips this line
      int kind = l->row->kind;
      if (kind != IK_JUMP && kind != IK_RETURN) reach(i + 1, out);
      if ((kind == IK_BRANCH || kind == IK_JUMP) && l->target >= 0) reach(l->target, out);
    }
  }
  bool dropped = false;
  for (int i = 0; i < t->n; i++) {
    line* l = &t->lines[i];
    if (l->is_deleted || l->kind != LK_INSN || l->row->kind != IK_MOVLB || follows_skip(t, i) || in[i] < 0) continue;
    if (l->r->n_ops == 1 && literal_value(l->r->ops[0]) == in[i]) l->is_deleted = dropped = true;
  }
  free(in);
  return dropped;
}

// The pair (0-2) a file key reaches or names ("indf1", "postinc1", "fsr1l", "fsr1l+1", "fsr1h"), or -1.
int key_pair(const char* key) {
  for (const char* p : {"indf", "postinc", "postdec", "preinc", "plusw", "fsr"}) {
    size_t n = strlen(p);
    if (strncmp(key, p, n) == 0 && key[n] >= '0' && key[n] <= '2') return key[n] - '0';
  }
  return -1;
}

// How many file operands of an instruction reach or name pair n (lfsr n counts too).
int pair_references(const line* l, int n) {
  if (l->kind != LK_INSN) return 0;
  if (strcmp(l->r->mnemonic, "lfsr") == 0) return l->r->n_ops > 0 && atoi(l->r->ops[0]) == n;
  int k = 0;
  switch (l->row->kind) {
    case IK_FILE_D: case IK_FILE_W: case IK_FILE_SKIP: case IK_BIT: case IK_BIT_SKIP:
      k += key_pair(l->key) == n;
      break;
    case IK_MOVFF:
      k += key_pair(l->key) == n;
      k += key_pair(l->key2) == n;
      break;
    case IK_MEMORY:
      if (strcmp(l->r->mnemonic, "mulwf") == 0) k += key_pair(l->key) == n;
      break;
    default:
      break;
  }
  return k;
}

// The first operand naming indfn (not as part of a longer name) names postincn instead.
bool step_operand(line* x, int n) {
  char indf[24];
  snprintf(indf, sizeof indf, "indf%d", n);
  for (int i = 0; i < x->r->n_ops; i++) {
    const char* op = x->r->ops[i];
    for (const char* at = op; (at = strstr(at, indf)) != nullptr; at++) {
      bool starts = at == op || !(isalnum((unsigned char)at[-1]) || at[-1] == '_');
      if (!starts || isalnum((unsigned char)at[5]) || at[5] == '_') continue;
      size_t size = strlen(op) + 4;   // "postinc" is 3 characters longer than "indf"
      char* stepped = static_cast<char*>(xalloc(size));
      snprintf(stepped, size, "%.*spostinc%d%s", (int)(at - op), op, n, at + 5);
      rec_set_op(x->r, i, stepped);
      free(stepped);
      return true;
    }
  }
  return false;
}

// x through indfn / (lines that leave pair n alone) / infsnz fsrnl,f / incf fsrnh,f (a held pointer
// stepped after its target was reached): x through postincn, the step gone. Only instructions that
// reach their operand once, and that gpsim also steps the pair for and reads right after a step
// (not addwf, bit operations or skips), take the postincrement.
//
// incf fsrnl,f alone, its flags read nowhere, is the step of a held 1-byte access pointer (every address
// it holds lies below 80h, so the carry postinc takes into the high byte never happens); it is taken
// the same way.
bool step_into_access(tidy* t, int i) {
  line* l = &t->lines[i];
  bool is_byte_step = l->kind == LK_INSN && strcmp(l->r->mnemonic, "incf") == 0 && dead_after(l, flag_bits(F_ALL));
  if (l->kind != LK_INSN || (strcmp(l->r->mnemonic, "infsnz") != 0 && !is_byte_step) || l->to_w || follows_skip(t, i))
    return false;
  int n = key_pair(l->key);
  char low[8];
  snprintf(low, sizeof low, "fsr%dl", n);
  if (n < 0 || strcmp(l->key, low) != 0) return false;
  line* hi = nullptr;
  if (!is_byte_step) {
    int h = next_live(t, i);
    if (h >= t->n) return false;
    hi = &t->lines[h];
    char high[24], high2[24];
    snprintf(high, sizeof high, "fsr%dl+1", n);
    snprintf(high2, sizeof high2, "fsr%dh", n);
    if (hi->kind != LK_INSN || strcmp(hi->r->mnemonic, "incf") != 0 || hi->to_w ||
        (strcmp(hi->key, high) != 0 && strcmp(hi->key, high2) != 0))
      return false;
  }
  static const char* const steps_right[] = {"movff", "movf", "movwf", "addwfc", "subwf", "subwfb", "xorwf", "andwf",
                                            "iorwf", "incf", "decf", "negf", "clrf", "setf", "rlcf", "rrcf", "comf"};
  for (int k = prev_insn(t, i); k >= 0; k = prev_insn(t, k)) {
    line* x = &t->lines[k];
    int refs = pair_references(x, n);
    if (refs == 0) {
      if (x->row->kind == IK_BRANCH || x->row->kind == IK_JUMP || x->row->kind == IK_CALL || x->row->kind == IK_RETURN)
        return false;
      continue;
    }
    if (refs != 1 || follows_skip(t, k)) return false;
    bool allowed = false;
    for (const char* m : steps_right) allowed |= strcmp(x->r->mnemonic, m) == 0;
    char indf[24];
    snprintf(indf, sizeof indf, "indf%d", n);
    if (!allowed || (strcmp(x->key, indf) != 0 && !(x->row->kind == IK_MOVFF && strcmp(x->key2, indf) == 0)))
      return false;
    if (!step_operand(x, n)) return false;
    parse_line(t, x);
    l->is_deleted = true;
    if (hi) hi->is_deleted = true;
    return true;
  }
  return false;
}

// clrf fsrnh / (lines that leave pair n alone) / lfsr n,a: the clear goes (a held 1-byte
// pointer's pair cleared where its first value is an address loaded whole).
bool clear_before_lfsr(tidy* t, int i) {
  line* l = &t->lines[i];
  if (l->kind != LK_INSN || strcmp(l->r->mnemonic, "clrf") != 0 || follows_skip(t, i)) return false;
  int n = key_pair(l->key);
  char high[24], high2[24];
  snprintf(high, sizeof high, "fsr%dl+1", n);
  snprintf(high2, sizeof high2, "fsr%dh", n);
  if (n < 0 || (strcmp(l->key, high) != 0 && strcmp(l->key, high2) != 0)) return false;
  for (int k = next_live(t, i); k < t->n; k = next_live(t, k)) {
    line* x = &t->lines[k];
    if (x->kind != LK_INSN || x->row->kind == IK_BRANCH || x->row->kind == IK_JUMP || x->row->kind == IK_CALL ||
        x->row->kind == IK_RETURN)
      return false;
    if (!pair_references(x, n)) continue;
    if (strcmp(x->r->mnemonic, "lfsr") != 0 || follows_skip(t, k)) return false;
    l->is_deleted = true;
    return true;
  }
  return false;
}

bool backward_rules(tidy* t) {
  bool changed = false;
  for (int i = 0; i < t->n; i++) {
    if (t->lines[i].is_deleted) continue;
    if (fold_step_by_one(t, i) || fold_count_down(t, i) || operate_in_place(t, i) || add_without_carry(t, i) ||
        drop_reload_of_result(t, i) || copy_once(t, i) ||
        load_into_copy(t, i) || step_into_access(t, i) || clear_before_lfsr(t, i) || read_product_byte(t, i)) {
      changed = true;
      continue;
    }
    if (is_useless(t, i)) t->lines[i].is_deleted = changed = true;
  }
  return changed;
}

// Whether an instruction may change wreg: it writes wreg, or its destination is wreg, or an operand
// names wreg or reaches memory through a file-select pair (which may point at wreg).
bool may_change_w(const asm_record* r) {
  if (r->isa->writes & ISA_W) return true;
  if (r->isa->writes & ISA_DEST) {   // wreg is left alone only where the destination is written f
    bool is_to_file = false;
    for (int i = 1; i < r->n_ops; i++) {
      if (strcmp(r->ops[i], "f") == 0) is_to_file = true;
      else if (strcmp(r->ops[i], "c") != 0 && strcmp(r->ops[i], "b") != 0) return true;
    }
    if (!is_to_file) return true;
  }
  static const char* const reaching[] = {"wreg", "indf", "postinc", "postdec", "preinc", "plusw"};
  for (int i = 0; i < r->n_ops; i++)
    for (const char* name : reaching)
      if (strstr(r->ops[i], name)) return true;
  if ((r->isa->writes & (ISA_FILE | ISA_DEST)) && r->n_ops > 0) {   // a register written by its address
    const char* p = r->ops[r->n_ops == 2 && strcmp(r->mnemonic, "movff") == 0 ? 1 : 0];
    while (*p && !isalnum((unsigned char)*p) && *p != '_' && *p != '?') p++;
    if (isdigit((unsigned char)*p)) return true;
  }
  return false;
}

// In a function left as written (a volatile auto or parameter), a movlw of the constant wreg already
// holds still goes: it reads and writes no memory, and the flags stay as they were. What wreg holds is
// forgotten at a label, and after anything but a straight instruction that leaves wreg alone; a movlw
// a skip guards stays (the skip would skip the next line instead).
void drop_known_loads(asm_list* list) {
  const char* held = nullptr;   // the operand of the movlw wreg holds, or null
  bool after_skip = false;
  for (int i = 0; i < list->n; i++) {
    asm_record* r = &list->recs[i];
    if (r->is_deleted || r->kind == RK_PASSIVE || r->kind == RK_EQUATE) continue;
    if (r->kind != RK_INSN || !r->isa) {   // a label, a directive, data, a line not understood
      held = nullptr;
      after_skip = false;
      continue;
    }
    bool is_movlw = strcmp(r->mnemonic, "movlw") == 0 && r->n_ops == 1;
    if (is_movlw && !after_skip && held && strcmp(held, r->ops[0]) == 0) {
      r->is_deleted = true;
      continue;
    }
    if (is_movlw && !after_skip) held = r->ops[0];
    else if (r->isa->flow != FLOW_NEXT && r->isa->flow != FLOW_SKIP && r->isa->flow != FLOW_BRANCH) held = nullptr;
    else if (is_movlw || may_change_w(r)) held = nullptr;
    after_skip = r->isa->is_skip;
  }
}

}  // namespace

// The function's records, tidied when every line is understood (deleted records are not printed);
// left as they were otherwise. Then its jumps are made short.
void tidy_records(asm_list* list, const tidy_setup& setup) {
  if (setup.has_volatile_own) {   // every access to a volatile auto stays as written, and in its order
    drop_known_loads(list);
    relax_branches(list->recs, list->n, setup.is_return_exit);
    return;
  }
  tidy t;
  t.setup = &setup;
  t.n = list->n;
  t.lines = static_cast<line*>(xalloc(sizeof(line) * (size_t)(t.n + 1)));
  for (int i = 0; i < t.n; i++) {
    t.lines[i] = line{};
    t.lines[i].r = &list->recs[i];
    parse_line(&t, &t.lines[i]);
  }
  if (!t.is_irregular) find_targets(&t);
  for (int i = 0; i < t.n; i++)
    if (t.lines[i].kind == LK_INSN && t.lines[i].row->kind == IK_CALL && t.lines[i].r->n_ops >= 1)
      body_labels_add(&t.callees, t.lines[i].r->ops[0], i);
  body_labels_sort(&t.callees);
  bool* was_deleted = static_cast<bool*>(xalloc(sizeof(bool) * (size_t)(t.n + 1)));
  for (int i = 0; i < t.n; i++) was_deleted[i] = list->recs[i].is_deleted;
  for (int round = 0; round < 12 && !t.is_irregular; round++) {
    bool changed = drop_jumps_to_next(&t, list);
    find_targets(&t);
    changed |= thread_jumps(&t);
    solve_liveness(&t);
    changed |= forward_rules(&t);
    solve_liveness(&t);
    changed |= backward_rules(&t);
    changed |= drop_known_banks(&t);
    if (!changed) break;
  }
  for (int i = 0; i < t.n; i++)   // a body left as it was keeps its records as they came
    list->recs[i].is_deleted = t.is_irregular ? was_deleted[i] : t.lines[i].is_deleted;
  free(was_deleted);
  body_labels_free(&t.callees);
  free(t.lines);
  free_keys(&t);
  if (!t.is_irregular && !setup.is_flags_exit) {   // not interrupt functions
    merge_blocks(list, setup.is_return_exit, mode_is_set(MODE_SPACEOPT));
    jumps_to_returns(list);
    drop_unreached_blocks(list);
  }
  relax_branches(list->recs, list->n, setup.is_return_exit);
}
