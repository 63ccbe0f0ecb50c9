// The emission walk and statement emission: a labelled tree is visited in
// evaluation order (each binary node's children in the order the matcher
// chose, call arguments before the call), every element of every node's
// pattern chain writes its template through the expander, and after a
// node's code its children's trailing templates follow. A statement is
// labelled for the statement goal first; one that cannot be labelled is
// error 712 and writes nothing.
#include <cstdlib>
#include <cstring>

#include "coriant.h"
#include "expand.h"
#include "msg.h"
#include "regs.h"
#include "xalloc.h"

static void emit_children_trailing(expand_state* x, node* n);

// A result given as a class is narrowed to the class's first member.
static void resolve_result(chain_element* e) {
  if (e->result >= REG_CLASS_FIRST && e->result <= REG_CLASS_LAST)
    e->result = reg_class_table[e->result - REG_CLASS_FIRST].members[0];
}

static void emit_element(expand_state* x, node* n, int index) {
  chain_element* e = &n->chain->elements[index];
  resolve_result(e);
  if (as.scratch_depth == 0) md_coverage_count(x->setup.md, e->pattern);
  const char* tpl = md_template(x->setup.md, (uint32_t)e->pattern);
  if (!tpl[0]) return;
  if (strncmp(tpl, "#error", 6) == 0) {
    if (!x->setup.is_suppressed && !delay_report_range(n)) msg_report(MSG_MATCH_ERROR, tpl);   // fatal
    return;
  }
  if (tpl[0] == '\b')
    tpl++;
  else
    xp_put(x, '\t');
  xp_expand(x, n, index, tpl);
  xp_finish_template(x);
  // Code that clobbers the bank-select register (a call) leaves the bank unknown.
  uint32_t clobber = md_pattern(x->setup.md, (uint32_t)e->pattern)[MDW_CLOBBER];
  if (clobber & reg_cells(REG_BSR)) kb_forget(&x->known, KB_BANK);
  // What the code changes is used, so that an interrupt level saves it; a call's own clobbers stand
  // for its callee, whose uses count on their own.
  if (clobber != reg_cells(REG_ALLREG)) bs_union(x->used, reg_cell_set(clobber));
}

// Two paths meet: what both leave known stays known. The right operand of "&&" and "||" runs after
// the left or not at all; the two arms of ":" are alternatives, each starting from the state before.
static void emit_branches(expand_state* x, node* first, node* second, bool is_alternative) {
  kb_state before = x->known.now;
  emit_tree(x, first);
  kb_state after_first = x->known.now;
  if (is_alternative) x->known.now = before;
  emit_tree(x, second);
  x->known.now = kb_merge(after_first, x->known.now);
}

static void emit_operands(expand_state* x, node* n) {
  if (op_is_binary(n->op)) {
    bool is_left_first = (n->marks & NM_LEFT_FIRST) || n->op == OP_LAND || n->op == OP_LOR;
    if (n->op == OP_COLON)
      emit_branches(x, n->right, n->left, true);
    else if (n->op == OP_LAND || n->op == OP_LOR)
      emit_branches(x, n->left, n->right, false);
    else if (is_left_first) {
      emit_tree(x, n->left);
      emit_tree(x, n->right);
    } else {
      emit_tree(x, n->right);
      emit_tree(x, n->left);
    }
    return;
  }
  if (op_is_unary(n->op)) {
    if (n->op == OP_CALLARGS)
      for (uint32_t i = 0; i < vec_size(n->operands); i++) emit_tree(x, static_cast<node*>(vec_get(n->operands, i)));
    emit_tree(x, n->left);
  }
}

void emit_tree(expand_state* x, node* n) {
  if (!n) return;
  int32_t offset = x->stack_offset;   // a call records the running stack offset
  emit_operands(x, n);
  if (n->op == OP_CALL && x->stack_offset - offset > x->stack_max) x->stack_max = x->stack_offset - offset;
  if (n->chain)
    for (int i = 0; i < n->chain->count; i++) emit_element(x, n, i);
  emit_children_trailing(x, n);
}

static void emit_trailing(expand_state* x, node* n) {
  if (!n || !n->chain) return;
  for (int i = 0; i < n->chain->count; i++) {
    const char* tpl = md_trail(x->setup.md, (uint32_t)n->chain->elements[i].pattern);
    if (!tpl[0]) continue;
    if (tpl[0] == '\b')
      tpl++;
    else
      xp_put(x, '\t');
    xp_expand(x, n, i, tpl);
    xp_finish_template(x);
  }
}

static void emit_children_trailing(expand_state* x, node* n) {
  if (!op_is_binary(n->op)) {
    if (op_is_unary(n->op)) emit_trailing(x, n->left);
    return;
  }
  bool is_left_first = (n->marks & NM_LEFT_FIRST) != 0;
  emit_trailing(x, is_left_first ? n->left : n->right);
  emit_trailing(x, is_left_first ? n->right : n->left);
}

// The matcher the setup names, else the table-driven one with the setup's tables.
int xp_label(const expand_state* x, node* tree, int goal, const bitset* allowed, const bitset* locked) {
  if (x->setup.label) return x->setup.label(tree, goal, allowed);
  if (!x->setup.md) return 1;
  return match_statement(x->setup.md, tree, goal, allowed, locked);
}

// ---- statements -------------------------------------------------------------------------------

static void write_source_text(expand_state* x, node* stmt) {
  if (!stmt->source_text) return;
  xp_foreign_text(x, stmt->source_text);   // the source's own lines, as the intermediate code gave them
  free(stmt->source_text);
  stmt->source_text = nullptr;
}

static void write_position(expand_state* x, node* stmt) {
  if (!x->setup.is_line_info || !stmt->file) return;
  if (!x->last_file || strcmp(x->last_file, stmt->file) != 0) {
    char* line = xsprintf("\tfile\t\"%s\"", stmt->file);
    xp_passive_line(x, line);
    free(line);
    x->last_file = stmt->file;
    x->last_line = 0;
  }
  if (stmt->line != x->last_line) {
    char line[32];
    snprintf(line, sizeof line, "\tline\t%d", stmt->line);
    xp_passive_line(x, line);
    x->last_line = stmt->line;
  }
}

// Error 712 with the statement's line (the message position returns to the reader's afterwards).
static void report_unlabelled(node* stmt, int32_t line) {
  msg_set_position(stmt->file ? stmt->file : rd.file, &line, nullptr, nullptr);
  msg_report(MSG_CANT_GENERATE);
  msg_set_position(rd.file, &rd.line, nullptr, nullptr);
  if (opt.is_dump) {   // --dump: the statement as code selection was given it
    fputs("unlabelled: ", stdout);
    dump_statement_tree(stdout, stmt);
    fputc('\n', stdout);
  }
}

bool emit_statement(expand_state* x, node* stmt, int32_t line) {
  if (!stmt) return true;
  if (stmt->op == OP_ASM) {   // in-line assembly: its text as it is, never labelled
    if (!x->setup.is_suppressed && x->setup.sink.statement_start)
      x->setup.sink.statement_start(x->setup.sink.context, stmt);
    write_source_text(x, stmt);
    if (stmt->text && stmt->text[0]) xp_foreign_text(x, stmt->text);
    return true;
  }
  if (xp_label(x, stmt, MD_GOAL_STMT, x->setup.allowed, x->setup.locked) != 0) {
    report_unlabelled(stmt, line);
    return false;
  }
  if (!x->setup.is_suppressed) {
    if (x->setup.sink.statement_start) x->setup.sink.statement_start(x->setup.sink.context, stmt);
    write_position(x, stmt);
  }
  write_source_text(x, stmt);
  emit_tree(x, stmt);   // x->stack_max keeps the function's largest stack offset
  cg_func* f = x->setup.func ? x->setup.func->func : nullptr;
  if (f && f->used) bs_union(f->used, x->used);   // the registers its code names join the function's
  return true;
}
