// Switch statements (escape 9). The cases are gathered from the switch node,
// checked, sorted by the selector's own signedness and written as compare
// chains or jump tables per selector byte: a one-byte selector in wreg gets
// one byte switch; a two-byte selector dispatches on its high byte to runs
// of cases sharing it; a four-byte selector groups the cases by their upper
// sixteen bits and dispatches on those first.
//
// The range check before a jump table subtracts the lowest case and compares
// the difference unsigned with the span, so a case range that reaches below
// zero or spans 128 values or more is checked right. Every jump to a case or
// default label is a goto (a compare chain skips it with btfsc): the switch
// code stands after the body, so its labels can lie beyond a branch's reach.
#include <cstdio>
#include <cstdlib>

#include "expand.h"
#include "msg.h"
#include "regs.h"

// The cases of one (sub)switch, with the label to jump to.
struct case_list {
  switch_case* items = nullptr;
  uint32_t count = 0;
};

// A label's name on the level being written ("l5", "i1l5"); two may be in use at once.
static const char* label_name(const expand_state* x, uint32_t label) {
  static char names[2][32];
  static int next = 0;
  char* name = names[next++ & 1];
  snprintf(name, sizeof names[0], "%sl%u", xp_label_prefix(x), label);
  return name;
}

// An instruction of one operand given as a number.
static void insn_number(expand_state* x, const char* mnemonic, long value) {
  char op[24];
  snprintf(op, sizeof op, "%ld", value);
  xp_insn(x, mnemonic, {op});
}

static void write_goto(expand_state* x, uint32_t label) { xp_insn(x, "goto", {label_name(x, label)}); }
static void write_label(expand_state* x, uint32_t label) { xp_label_line(x, label_name(x, label)); }
static void write_erratum(expand_state* x) {
  if (x->setup.has_tblrd_erratum) xp_insn(x, "dw", {"0FFFFh"});
}

// ---- one selector byte in wreg -------------------------------------------------------------

static bool use_table(const expand_state* x, const switch_case* cases, uint32_t count, int strategy) {
  if (strategy == SS_DIRECT) return true;
  int64_t lo = cases[0].value, hi = cases[count - 1].value;
  int64_t f = hi - lo + (lo > 0 ? 3 : 0);
  int64_t e = hi > 254 ? f : f + 3;
  return 2 * (int64_t)count >= e + (x->setup.is_large_chip ? 21 : 15);
}

static void compare_chain(expand_state* x, const switch_case* cases, uint32_t count, uint32_t default_label) {
  uint32_t previous = 0;
  for (uint32_t i = 0; i < count; i++) {
    char op[32];
    snprintf(op, sizeof op, "%u ^ %u", (uint32_t)cases[i].value & 0xFF, previous);   // both bytes: never out of range
    xp_insn(x, "xorlw", {op});
    xp_insn(x, "btfsc", {"status", "2", "c"});
    write_goto(x, cases[i].label);
    previous = (uint32_t)cases[i].value & 0xFF;
  }
  write_goto(x, default_label);
}

// Leaves wreg = selector - lo, having gone to the default unless it lies in 0..hi-lo.
static void range_check(expand_state* x, int64_t lo, int64_t hi, uint32_t default_label) {
  uint32_t span = (uint32_t)(hi - lo);
  if (lo < 0 || hi < 128) {
    if (lo != 0) insn_number(x, "addlw", (long)(-lo & 0xFF));   // wreg = v - lo, modulo 256
    if (span < 255) {
      uint32_t in_range = xp_new_label(x);
      insn_number(x, "addlw", 255 - span);                        // carry when v - lo > span (unsigned)
      xp_insn(x, "bnc", {label_name(x, in_range)});               // a goto reaches a default label anywhere
      write_goto(x, default_label);
      write_label(x, in_range);
      insn_number(x, "addlw", span + 1);                          // back to v - lo
    }
    return;
  }
  xp_insn(x, "movwf", {"tblptrl", "c"});   // 0 <= lo <= hi <= 255: unsigned compares with cpfslt and cpfsgt
  if (hi != 255) {
    insn_number(x, "movlw", (long)(hi + 1));
    xp_insn(x, "cpfslt", {"tblptrl", "c"});
    write_goto(x, default_label);
  }
  if (lo != 0) {
    insn_number(x, "movlw", (long)(lo - 1));
    xp_insn(x, "cpfsgt", {"tblptrl", "c"});
    write_goto(x, default_label);
    xp_insn(x, "movf", {"tblptrl", "w", "c"});
    insn_number(x, "addlw", (long)(-lo & 0xFF));
  } else {
    xp_insn(x, "movf", {"tblptrl", "w", "c"});
  }
}

static void jump_table(expand_state* x, const switch_case* cases, uint32_t count, uint32_t default_label) {
  int64_t lo = cases[0].value, hi = cases[count - 1].value;
  bool is_large = x->setup.is_large_chip;
  range_check(x, lo, hi, default_label);
  uint32_t table = xp_new_label(x);
  char op[48];
  insn_number(x, "mullw", is_large ? 3 : 2);
  snprintf(op, sizeof op, "low(S%u)", table);
  xp_insn(x, "movlw", {op});
  xp_insn(x, "addwf", {"prodl", "w", "c"});
  xp_insn(x, "movwf", {"tblptrl", "c"});
  snprintf(op, sizeof op, "high(S%u)", table);
  xp_insn(x, "movlw", {op});
  xp_insn(x, "addwfc", {"prodh", "w", "c"});
  xp_insn(x, "movwf", {"tblptrh", "c"});
  if (is_large) {
    xp_insn(x, "clrf", {"tblptru", "c"});
    snprintf(op, sizeof op, "low highword(S%u)", table);
    xp_insn(x, "movlw", {op});
    xp_insn(x, "addwfc", {"tblptru", "f", "c"});
  } else if (pred_env.tblptr_width > 2 && !pred_env.is_tblptru_zero) {
    xp_insn(x, "clrf", {"tblptru", "c"});   // 3-byte table reads elsewhere may have left it set
  }
  xp_insn(x, "tblrd", {"*+"});
  write_erratum(x);
  xp_insn(x, "movf", {"tablat", "w", "c"});
  xp_insn(x, "tblrd", {"*+"});
  write_erratum(x);
  xp_insn(x, "movff", {"tablat", "pclath"});
  if (is_large) {
    xp_insn(x, "tblrd", {"*"});
    write_erratum(x);
    xp_insn(x, "movff", {"tablat", "pclatu"});
  }
  xp_insn(x, "movwf", {"pcl", "c"});
  static const int used[] = {REG_TBLPTR, REG_PROD, REG_WREG, REG_PCLAT};   // an interrupt level saves pclath too
  for (int r : used) bs_union(x->used, reg_cell_set(reg_cells(r)));
  x->uses_table_pointer = true;
  if (x->setup.sink.select_psect) x->setup.sink.select_psect(x->setup.sink.context, EP_SWITCHTABLE);
  snprintf(op, sizeof op, "S%u", table);
  xp_label_line(x, op);
  uint32_t next = 0;
  for (int64_t v = lo; v <= hi; v++) {
    bool is_case = next < count && cases[next].value == v;
    uint32_t label = is_case ? cases[next++].label : default_label;
    if (is_large) {
      for (const char* part : {"low ", "high ", "low highword "}) {
        snprintf(op, sizeof op, "%s%s", part, label_name(x, label));
        xp_insn(x, "db", {op});
      }
    } else {
      xp_insn(x, "dw", {label_name(x, label)}, is_case ? ";" : nullptr);
    }
  }
  if (x->setup.sink.select_psect) x->setup.sink.select_psect(x->setup.sink.context, EP_CODE);
}

void switch_byte(expand_state* x, const switch_case* cases, uint32_t count, uint32_t default_label, int strategy) {
  if (count == 0) {
    write_goto(x, default_label);
  } else if (use_table(x, cases, count, strategy)) {
    jump_table(x, cases, count, default_label);
  } else {
    compare_chain(x, cases, count, default_label);
  }
}

// ---- wider selectors ------------------------------------------------------------------------

// The byte at `shift` of a value: unsigned, or signed when it is the selector's top byte of a signed selector.
static int64_t byte_of(int64_t v, int shift, bool is_signed_top) {
  int64_t b = (v >> shift) & 0xFF;
  return is_signed_top && b >= 128 ? b - 256 : b;
}

// Cases sorted by value, in runs of one upper part (upper_of): a goto to the
// dispatch, then each run's label and the switch `inner` writes over its
// cases' lower parts (lower_of); `outer` writes the dispatch label and the
// switch from the runs' upper parts to their labels.
template <typename Upper, typename Lower, typename Inner, typename Outer>
static void switch_by_runs(expand_state* x, const switch_case* cases, uint32_t count, Upper upper_of, Lower lower_of,
                           Inner inner, Outer outer) {
  uint32_t dispatch = xp_new_label(x);
  write_goto(x, dispatch);
  switch_case* runs = static_cast<switch_case*>(calloc(count + 1, sizeof(switch_case)));
  switch_case* low = static_cast<switch_case*>(calloc(count + 1, sizeof(switch_case)));
  uint32_t n_runs = 0;
  for (uint32_t i = 0; i < count;) {
    int64_t upper = upper_of(cases[i].value);
    uint32_t j = i, n_low = 0;
    for (; j < count && upper_of(cases[j].value) == upper; j++)
      low[n_low++] = switch_case{lower_of(cases[j].value), cases[j].label};
    runs[n_runs] = switch_case{upper, xp_new_label(x)};
    write_label(x, runs[n_runs++].label);
    inner(low, n_low);
    i = j;
  }
  outer(dispatch, runs, n_runs);
  free(runs);
  free(low);
}

// Runs of the same upper byte (value >> 8 at shift); bytes b and b+1 of a size-s selector.
static void wide_switch(expand_state* x, xp_element e, const switch_case* cases, uint32_t count, uint32_t default_label,
                        int strategy, uint32_t b, uint32_t s, int shift, bool is_signed) {
  auto load = [x, e, s](uint32_t byte) {
    char text[64];
    snprintf(text, sizeof text, "\tE1Lmovf\t(~%u/%uL)E2L,w\n", byte, s);
    xp_expand(x, e.n, e.index, text);
  };
  switch_by_runs(
      x, cases, count, [shift, is_signed](int64_t v) { return byte_of(v, shift + 8, is_signed); },
      [shift](int64_t v) { return byte_of(v, shift, false); },
      [&](switch_case* low, uint32_t n) {
        load(b);
        switch_byte(x, low, n, default_label, strategy);
      },
      [&](uint32_t dispatch, switch_case* runs, uint32_t n) {
        xp_put(x, '\n');
        write_label(x, dispatch);
        load(b + 1);
        switch_byte(x, runs, n, default_label, strategy);
      });
}

// Four bytes: groups by the upper sixteen bits (the values are normalised:
// signed or unsigned already), each a wide switch over bytes 0 and 1.
static void long_switch(expand_state* x, xp_element e, switch_case* cases, uint32_t count, uint32_t default_label,
                        int strategy, bool is_signed) {
  switch_by_runs(
      x, cases, count, [](int64_t v) { return v >> 16; }, [](int64_t v) { return v & 0xFFFF; },
      [&](switch_case* low, uint32_t n) { wide_switch(x, e, low, n, default_label, strategy, 0, 4, 0, false); },
      [&](uint32_t first, switch_case* groups, uint32_t n) {
        write_label(x, first);
        wide_switch(x, e, groups, n, default_label, strategy, 2, 4, 0, is_signed);
      });
}

// ---- the switch node ----------------------------------------------------------------------------

static int compare_cases(const void* a, const void* b) {
  int64_t x = static_cast<const switch_case*>(a)->value, y = static_cast<const switch_case*>(b)->value;
  return x < y ? -1 : x > y;
}

// A case value as the selector sees it: sign-extended or zero-extended from the selector's size.
static int64_t normalise(int32_t v, uint32_t size, bool is_signed) {
  if (size >= 4) return is_signed ? (int64_t)v : (int64_t)(uint32_t)v;
  return (int64_t)v;
}

static bool in_range(int64_t v, uint32_t size, bool is_signed) {
  if (size >= 4) return true;
  int64_t bits = 8 * (int64_t)size;
  return is_signed ? v >= -(1ll << (bits - 1)) && v < (1ll << (bits - 1)) : v >= 0 && v < (1ll << bits);
}

// Gathers the cases of the chain; returns the default label.
static uint32_t gather_cases(node* chain, switch_case* cases, uint32_t* count, uint32_t size, bool is_signed) {
  node* r = chain;
  for (; r && r->op == OP_COMMA; r = r->right) {
    node* c = r->left;
    if (!c) continue;
    node* value = c->op == OP_CASE ? c->left : nullptr;
    node* label = c->op == OP_CASE ? c->right : nullptr;
    if (!value || value->op != OP_CONST || !label || label->op != OP_CONST) {
      msg_report(MSG_CASE_NOT_CONST);
      continue;
    }
    int64_t v = normalise(value->value, size, is_signed);
    if (!in_range(v, size, is_signed)) {
      msg_report(MSG_CASE_RANGE, (long)v);
      continue;
    }
    if (*count >= SWITCH_CASES_MAX) msg_report(MSG_TOO_MANY_CASES);   // fatal
    if (*count >= SWITCH_CASES_MAX) break;
    cases[(*count)++] = switch_case{v, (uint32_t)label->value};
  }
  return r && r->op == OP_CONST ? (uint32_t)r->value : 0;
}

void switch_emit(expand_state* x, xp_element e) {
  node* sw = e.n;
  if (!sw || !sw->left) return;
  node* selector = sw->left;
  uint32_t size = xp_node_size(selector);
  bool is_signed = selector->type && type_arith(selector->type) == AK_SIGNED;
  if (size != 1 && size != 2 && size != 4) {
    msg_report(MSG_BAD_SWITCH_SIZE, (int)size);
    return;
  }
  switch_case cases[SWITCH_CASES_MAX];
  uint32_t count = 0;
  uint32_t default_label = gather_cases(sw->right, cases, &count, size, is_signed);
  if (count == 0) {
    msg_report(MSG_NO_CASES);
    write_goto(x, default_label);
    return;
  }
  qsort(cases, count, sizeof cases[0], compare_cases);
  for (uint32_t i = 1; i < count; i++) {
    if (cases[i].value == cases[i - 1].value) {
      msg_report(MSG_DUPLICATE_CASE, (long)cases[i].value);
      return;
    }
  }
  int strategy = sw->switch_value;
  if (size == 1)
    switch_byte(x, cases, count, default_label, strategy);
  else if (size == 2)
    wide_switch(x, e, cases, count, default_label, strategy, 0, 2, 0, is_signed);
  else
    long_switch(x, e, cases, count, default_label, strategy, is_signed);
}
