// The pragma sub-records of a [p record: each letter takes its own
// arguments and acts at once (message controls, call sizes, psect renaming,
// stack sizes, interrupt levels, register lists, the switch code kind).
#include <cctype>
#include <cstdlib>
#include <cstring>

#include "coriant.h"
#include "msg.h"
#include "msg_numbers.h"
#include "regs.h"
#include "xalloc.h"

namespace {
// The next argument token; null (and 714) at the end of input.
const char* argument(input_source* src) {
  const char* t = next_token(src);
  if (!t) msg_report(MSG_BAD_CODE);
  return t;
}

// A list of message numbers: one token split at blanks, commas, returns,
// tabs, parentheses and colons, ending at the first entry that is not a
// non-zero number. "none": the next token is "]".
void message_list(input_source* src, int control, int control_for_none) {
  // The token is peeked, not taken, so a closing "]" stays in the input for read_pragmas to end
  // its loop on.
  const char* t = peek_token(src);
  if (!t || strcmp(t, "]") == 0) {
    // Number 0 goes with the control for an empty list. The loop below cannot pass it, since it
    // stops at 0.
    msg_control(0, control_for_none);
    return;
  }
  // strtok_r writes into the string it splits, so it works on a copy.
  char* list = xstrdup(next_token(src));
  char* save = nullptr;
  for (char* e = strtok_r(list, " ,\r\t():", &save); e; e = strtok_r(nullptr, " ,\r\t():", &save)) {
    int n = atoi(e);
    if (n <= 0) break;
    msg_control(n, control);
  }
  free(list);
}

// A function name, then two expressions. Each size can only grow: after 4 and 2, a record with 3
// and 6 leaves 4 and 6. An expression that does not fold to a constant is still consumed but
// changes nothing.
void pragma_call_sizes(input_source* src) {
  const char* t = argument(src);
  if (!t) return;
  cg_symbol* f = sym_find_or_make(t);
  for (int i = 0; i < 2; i++) {
    node* n = fold_tree(read_expression(src));
    if (n && n->op == OP_CONST && (uint32_t)n->value > f->call_sizes[i]) f->call_sizes[i] = (uint32_t)n->value;
    tree_free(n);
  }
}

// The size is read as hexadecimal: "ff" gives EQU 0ffh. The leading 0 keeps the operand starting
// with a digit, and strtoul stops at a trailing ")".
void write_stack_size(const char* name, const char* size) {
  if (opt.is_feature_run) return;
  fprintf(rd.out, "\tGLOBAL __%s\n\t__%s\tEQU 0%lxh\n", name, name, strtoul(size, nullptr, 16));
}

void pragma_stack_size(input_source* src) {
  const char* t = argument(src);
  if (!t) return;
  // Splits name from size at the first separator: for "USR_MODE,100" n is 8, and the size starts
  // at t + 9.
  size_t n = strcspn(t, " ,\r\t()");
  if (!t[n]) {
    // A plain size: the stack under its own name.
    if (isdigit((unsigned char)t[0]))
      write_stack_size("stack_size", t);
    else
      msg_report(MSG_BAD_STACK_PRAGMA, t);
    return;
  }
  char* name = xstrndup(t, n);
  bool is_mode = strcmp(name, "USR_MODE") == 0 || strcmp(name, "SYS_MODE") == 0;
  // Once either mode has been seen, a further mode record is reported and not written, even for
  // the same mode.
  if (is_mode && rd.has_stack_mode)
    msg_report(MSG_BOTH_STACK_MODES);
  else
    write_stack_size(name, t + n + 1);
  if (is_mode) rd.has_stack_mode = true;
  free(name);
}

void pragma_psect(input_source* src) {
  const char* t = argument(src);
  if (!t) return;
  const char* eq = strchr(t, '=');
  if (!eq) {
    msg_report(MSG_BAD_PSECT_PRAGMA, t);
    return;
  }
  // Tested before the count is raised, so the index stays within rd.renames.
  if (rd.n_renames >= PSECT_RENAMES_MAX) {
    msg_report(MSG_TOO_MANY_PSECTS);
    return;
  }
  psect_rename& r = rd.renames[rd.n_renames++];
  r.old_name = xstrndup(t, (size_t)(eq - t));
  r.new_name = xstrdup(eq + 1);
  if (!opt.is_feature_run) fprintf(rd.out, ";\tpragma psect %s\n", t);
}

// The position in the list is the value stored, so "search" gives 2. Reordering the names changes
// the meaning of rd.switch_kind.
void pragma_switch(input_source* src) {
  static const char* const kinds[] = {"auto", "simple", "search", "direct"};
  const char* t = argument(src);
  if (!t) return;
  for (int k = 0; k < 4; k++)
    if (strcmp(t, kinds[k]) == 0) {
      rd.switch_kind = k;
      return;
    }
  msg_report(MSG_BAD_SWITCH_PRAGMA, t);
}

void pragma_regs_used(input_source* src) {
  const char* t = argument(src);
  if (!t) return;
  cg_symbol* f = sym_find_or_make(t);
  t = argument(src);
  if (!t) return;
  // Freed after both arguments are known to exist, so a record cut short keeps the earlier list.
  bs_free(f->regs_used);
  f->regs_used = reg_parse_list(t);
}

void pragma_var_regs(input_source* src) {
  const char* t = argument(src);
  if (!t) return;
  bitset* regs = reg_parse_list(t);
  // A list that yields no set leaves the allowed registers as they were.
  if (regs) bs_assign(rd.allowed_regs, regs);
  bs_free(regs);
}

void pragma_return_offset(input_source* src) {
  const char* t = argument(src);
  if (!t) return;
  int v = atoi(t);
  if (v > 255) msg_report(MSG_BAD_RETURN_OFFSET, v);
  else rd.return_offset = v;
}

// 'i' takes a name alone; 'c' and 'f' take a second argument. A later 'c' replaces the call name,
// while 'f' masks accumulate: 1 and then 4 give 5.
void pragma_function_mark(input_source* src, char letter) {
  const char* t = argument(src);
  if (!t) return;
  cg_symbol* f = sym_find_or_make(t);
  if (letter == 'i') {
    f->flags |= SF_INLINE;
    return;
  }
  t = argument(src);
  if (!t) return;
  if (letter == 'c') {
    free(f->call_name);
    f->call_name = xstrdup(t);
  } else {
    vec_push_unique(rd.printf_users, f);
    f->printf_mask |= (uint32_t)strtoul(t, nullptr, 10);
  }
}

void pragma_level(input_source* src) {
  const char* t = argument(src);
  if (!t) return;
  int level = atoi(t);
  // Levels accumulate as bits: 1 and 2 together give 6. Numbers outside 0 to 7 are ignored without
  // a message.
  if (level >= 0 && level <= 7) rd.level_mask |= 1u << level;
}

void read_one(input_source* src, const char* word) {
  if (strcmp(word, "mainexit") == 0) {
    rd.is_main_exit = true;
    return;
  }
  // A word longer than one letter becomes 0 and falls to the default case, which is why "mainexit"
  // is tested first.
  char letter = word[1] ? 0 : word[0];
  switch (letter) {
    case 'a': pragma_call_sizes(src); break;
    case 'b': pragma_stack_size(src); break;
    case 'c':
    case 'f':
    case 'i': pragma_function_mark(src, letter); break;
    case 'e': message_list(src, MC_AS_ERROR, MC_NONE); break;
    case 'g': message_list(src, MC_AS_WARNING, MC_NONE); break;
    case 'n': message_list(src, MC_SUPPRESS, MC_ALL_WARNINGS); break;
    case 'y': message_list(src, MC_NONE, MC_EMPTY); break;
    case 'k':
    case 'o': break;
    case 'l': pragma_level(src); break;
    case 'p':
      argument(src);
      rd.packing = 0;
      break;
    case 'r': pragma_return_offset(src); break;
    case 's': pragma_psect(src); break;
    case 'u': pragma_regs_used(src); break;
    case 'v': pragma_var_regs(src); break;
    case 'w': pragma_switch(src); break;
    default: msg_report(MSG_BAD_PRAGMA, word[0]); break;
  }
}
}  // namespace

void read_pragmas(input_source* src) {
  for (const char* t; (t = next_token(src));) {
    if (strcmp(t, "]") == 0) return;
    static char* word = nullptr;   // static: a fatal message in read_one leaves it reachable
    free(word);
    word = xstrdup(t);
    read_one(src, word);
    free(word);
    word = nullptr;
  }
  // Reached when the input ends before the closing "]".
  msg_report(MSG_BAD_CODE);
}
