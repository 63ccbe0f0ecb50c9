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

static void emit_children_trailing(node* n);

// A result given as a class is narrowed to the class's first member.
static void resolve_result(chain_element* e) {
  if (e->result >= REG_CLASS_FIRST && e->result <= REG_CLASS_LAST)
    e->result = reg_class_table[e->result - REG_CLASS_FIRST].members[0];
}

static void emit_element(node* n, int index) {
  chain_element* e = &n->chain->elements[index];
  resolve_result(e);
  if (as.scratch_depth == 0) md_coverage_count(xp.setup.md, e->pattern);
  const char* tpl = md_template(xp.setup.md, (uint32_t)e->pattern);
  if (!tpl[0]) return;
  if (strncmp(tpl, "#error", 6) == 0) {
    if (!xp.setup.is_suppressed && !delay_report_range(n)) msg_report(MSG_MATCH_ERROR, tpl);   // fatal
    return;
  }
  if (tpl[0] == '\b')
    tpl++;
  else
    xp_put('\t');
  xp_expand(n, index, tpl);
  xp_finish_template();
  // Code that clobbers the bank-select register (a call) leaves the bank unknown.
  uint32_t clobber = md_pattern(xp.setup.md, (uint32_t)e->pattern)[MDW_CLOBBER];
  if (clobber & reg_cells(REG_BSR)) kb_forget(&xp.known, KB_BANK);
  // What the code changes is used, so that an interrupt level saves it; a call's own clobbers stand
  // for its callee, whose uses count on their own.
  if (clobber != reg_cells(REG_ALLREG)) bs_union(xp.used, reg_cell_set(clobber));
}

// Two paths meet: what both leave known stays known. The right operand of "&&" and "||" runs after
// the left or not at all; the two arms of ":" are alternatives, each starting from the state before.
static void emit_branches(node* first, node* second, bool is_alternative) {
  kb_state before = xp.known.now;
  emit_tree(first);
  kb_state after_first = xp.known.now;
  if (is_alternative) xp.known.now = before;
  emit_tree(second);
  xp.known.now = kb_merge(after_first, xp.known.now);
}

static void emit_operands(node* n) {
  if (op_is_binary(n->op)) {
    bool is_left_first = (n->marks & NM_LEFT_FIRST) || n->op == OP_LAND || n->op == OP_LOR;
    if (n->op == OP_COLON)
      emit_branches(n->right, n->left, true);
    else if (n->op == OP_LAND || n->op == OP_LOR)
      emit_branches(n->left, n->right, false);
    else if (is_left_first) {
      emit_tree(n->left);
      emit_tree(n->right);
    } else {
      emit_tree(n->right);
      emit_tree(n->left);
    }
    return;
  }
  if (op_is_unary(n->op)) {
    if (n->op == OP_CALLARGS)
      for (uint32_t i = 0; i < vec_size(n->operands); i++) emit_tree(static_cast<node*>(vec_get(n->operands, i)));
    emit_tree(n->left);
  }
}

void emit_tree(node* n) {
  if (!n) return;
  int32_t offset = xp.stack_offset;   // a call records the running stack offset
  emit_operands(n);
  if (n->op == OP_CALL && xp.stack_offset - offset > xp.stack_max) xp.stack_max = xp.stack_offset - offset;
  if (n->chain)
    for (int i = 0; i < n->chain->count; i++) emit_element(n, i);
  emit_children_trailing(n);
}

static void emit_trailing(node* n) {
  if (!n || !n->chain) return;
  for (int i = 0; i < n->chain->count; i++) {
    const char* tpl = md_trail(xp.setup.md, (uint32_t)n->chain->elements[i].pattern);
    if (!tpl[0]) continue;
    if (tpl[0] == '\b')
      tpl++;
    else
      xp_put('\t');
    xp_expand(n, i, tpl);
    xp_finish_template();
  }
}

static void emit_children_trailing(node* n) {
  if (!op_is_binary(n->op)) {
    if (op_is_unary(n->op)) emit_trailing(n->left);
    return;
  }
  bool is_left_first = (n->marks & NM_LEFT_FIRST) != 0;
  emit_trailing(is_left_first ? n->left : n->right);
  emit_trailing(is_left_first ? n->right : n->left);
}

// The matcher the setup names, else the table-driven one with the setup's tables.
int xp_label(node* tree, int goal, const bitset* allowed, const bitset* locked) {
  if (xp.setup.label) return xp.setup.label(tree, goal, allowed);
  if (!xp.setup.md) return 1;
  return match_statement(xp.setup.md, tree, goal, allowed, locked);
}

// ---- statements -------------------------------------------------------------------------------

static void write_source_text(node* stmt) {
  if (!stmt->source_text) return;
  xp_foreign_text(stmt->source_text);   // the source's own lines, as the intermediate code gave them
  free(stmt->source_text);
  stmt->source_text = nullptr;
}

static void write_position(node* stmt) {
  if (!xp.setup.is_line_info || !stmt->file) return;
  if (!xp.last_file || strcmp(xp.last_file, stmt->file) != 0) {
    char* line = xsprintf("\tfile\t\"%s\"", stmt->file);
    xp_passive_line(line);
    free(line);
    xp.last_file = stmt->file;
    xp.last_line = 0;
  }
  if (stmt->line != xp.last_line) {
    char line[32];
    snprintf(line, sizeof line, "\tline\t%d", stmt->line);
    xp_passive_line(line);
    xp.last_line = stmt->line;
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

bool emit_statement(node* stmt, int32_t line) {
  if (!stmt) return true;
  if (stmt->op == OP_ASM) {   // in-line assembly: its text as it is, never labelled
    if (!xp.setup.is_suppressed && xp.setup.sink.statement_start)
      xp.setup.sink.statement_start(xp.setup.sink.context, stmt);
    write_source_text(stmt);
    if (stmt->text && stmt->text[0]) xp_foreign_text(stmt->text);
    return true;
  }
  if (xp_label(stmt, MD_GOAL_STMT, xp.setup.allowed, xp.setup.locked) != 0) {
    report_unlabelled(stmt, line);
    return false;
  }
  if (!xp.setup.is_suppressed) {
    if (xp.setup.sink.statement_start) xp.setup.sink.statement_start(xp.setup.sink.context, stmt);
    write_position(stmt);
  }
  write_source_text(stmt);
  emit_tree(stmt);   // xp.stack_max keeps the function's largest stack offset
  cg_func* f = xp.setup.func ? xp.setup.func->func : nullptr;
  if (f && f->used) bs_union(f->used, xp.used);   // the registers its code names join the function's
  return true;
}
