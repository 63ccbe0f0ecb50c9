// The rewrite pass of code selection: before a statement is labelled for
// code, operations the machine has no instructions for (typically those that
// need a run-time routine) are replaced by calls. Each round labels the
// statement's subtrees for the rewrite goal, outermost first (a node, then
// its right child, its call arguments, its left child), and replaces every
// one a rewrite pattern matches by the expression that the pattern's operand
// string spells in intermediate code, after the declaration its template
// spells has been read; then the statement is simplified. Rounds go on until
// nothing changes, at most 20 more than the statement has nodes, and a
// replacement that would contain the operator it replaces is refused at once.
// Only nodes whose operator some rewrite pattern names are given to the
// matcher.
#include <cstdlib>
#include <cstring>

#include "coriant.h"
#include "expand.h"
#include "msg.h"
#include "msg_numbers.h"
#include "regs.h"
#include "template_lex.h"
#include "xalloc.h"

// ---- paths into the tree being rewritten ----------------------------------------------------------

static vec* path_copies = nullptr;   // the copies made for paths (node*), kept out of the operator check

// A path: "L" left child, "R" right child, "N" the end; "J" then "0" and "1" steps, ended by "N".
node* rewrite_path(node* source, const char* token) {
  node* n = source;
  const char* t = token;
  if (*t == 'J') {
    for (t++; *t == '0' || *t == '1'; t++) n = n ? (*t == '0' ? n->left : n->right) : nullptr;
    if (*t != 'N' || t[1] || !n) msg_report(MSG_BAD_J_PATH, token);   // fatal
  } else {
    for (; *t == 'L' || *t == 'R'; t++) n = n ? (*t == 'L' ? n->left : n->right) : nullptr;
    if (*t != 'N' || t[1] || !n) msg_report(MSG_BAD_PATH, token);     // fatal
  }
  if (!n) return node_new(OP_LIST_END);
  node* copy = tree_copy(n);
  if (path_copies) vec_push(path_copies, copy);
  return copy;
}

// ---- expansion into intermediate code ------------------------------------------------------------

struct ic_buffer {
  char* text = nullptr;
  uint32_t length = 0;
  uint32_t capacity = 0;
};

static void ic_put(ic_buffer* b, char c) {
  if (b->capacity - b->length < 32) {   // at least 256, grown by 256 when fewer than 32 remain
    b->capacity += 256;
    b->text = static_cast<char*>(xrealloc(b->text, b->capacity));
  }
  b->text[b->length++] = c;
  b->text[b->length] = 0;
}

static void ic_write(ic_buffer* b, const char* s) {
  while (*s) ic_put(b, *s++);
}

// Q: the routine's operation; Q9: the plain operator of a compound assignment (the operator texts of
// the expander's table).
static const char* operation_name(int op, int digit) {
  const xp_op_texts* row = xp_op_texts_of(op);
  const char* text = row ? (digit == 9 ? row->plain : row->routine) : "";
  return *text ? text : op_name(op);
}

// The library declares its routines over char, int, short long and long: an
// integer of another name and the same size and signedness (short, the
// index types) names that type, so that the routine's declaration here
// agrees with the library's (unsigned short to float calls ___lwtoft(unsigned int)).
static const char* routine_type_name(cg_type* t) {
  arith_kind a = type_arith(t);
  if (a != AK_SIGNED && a != AK_UNSIGNED) return t->name;
  static const char* const names[2][5] = {{"", "c", "i", "m", "l"}, {"", "uc", "ui", "um", "ul"}};
  uint32_t size = type_size(t);
  return size >= 1 && size <= 4 ? names[a == AK_UNSIGNED][size] : t->name;
}

static const char* type_name_of(const node* n) {
  cg_type* t = n && n->type ? type_strip(n->type) : nullptr;
  if (t && t->kind == TK_ENUM && t->en && t->en->int_name) return t->en->int_name;
  if (t && t->kind == TK_BASE && t->name && type_arith(t) != AK_VOID && type_arith(t) != AK_BIT)
    return routine_type_name(t);
  msg_report(MSG_ASSERTION);   // a routine's type must be arithmetic
  return "i";
}

// ---- the letters of rewrite texts --------------------------------------------------------------
// One row per letter (those template_lex.h reads in a rewrite text): the text it writes for the
// selected node s; `number` is room for a number's digits.

struct rewrite_letter_row {
  char letter;
  const char* (*text)(expand_state* x, node* s, const tpl_escape& e, char* number);
};

using XS = expand_state*;
using S = node*;
using E = const tpl_escape&;
constexpr size_t NUMBER_ROOM = 32;

static const char* bitfield_number(XS, S s, E e, char* number) {
  bool is_field = s->op == OP_BITFIELD && s->member;
  snprintf(number, NUMBER_ROOM, "%d", is_field ? (e.letter == 'C' ? s->member->offset : s->member->width) : 0);
  return number;
}

constexpr rewrite_letter_row rewrite_letter_rows[] = {
    {'A', [](XS, S s, E, char*) { return xp_type_stem(s); }},
    {'C', bitfield_number},   // a bit-field's offset
    {'N', [](XS x, S s, E, char* number) {
       snprintf(number, NUMBER_ROOM, "%u", xp_node_label(x, s));
       return (const char*)number;
     }},
    {'O', [](XS, S s, E, char*) { return op_name(s->op); }},
    {'Q', [](XS, S s, E e, char*) { return operation_name(s->op, e.number); }},
    {'T', bitfield_number},   // a bit-field's width
    {'W', [](XS, S s, E e, char*) { return e.number == 9 ? type_name_of(s) : xp_size_letter(s); }},
    {'Z', [](XS, S s, E, char* number) {
       snprintf(number, NUMBER_ROOM, "%lu", (unsigned long)xp_node_size(s));
       return (const char*)number;
     }},
};

constexpr bool letters_match_the_lexer() {
  for (const rewrite_letter_row& row : rewrite_letter_rows)
    if (!tpl_is_rewrite_letter(row.letter)) return false;
  size_t n = 0;
  for (char c = 'A'; c <= 'Z'; c++) n += tpl_is_rewrite_letter(c);
  return n == sizeof rewrite_letter_rows / sizeof rewrite_letter_rows[0];
}
static_assert(letters_match_the_lexer(), "a row for each letter the lexer reads in a rewrite text");

static void rewrite_escape(expand_state* x, ic_buffer* b, node* n, const tpl_escape& e) {
  node* s = e.selector == 'L' ? n->left : e.selector == 'R' ? n->right : n;
  if (!s) return;
  char number[NUMBER_ROOM];
  for (const rewrite_letter_row& row : rewrite_letter_rows)
    if (row.letter == e.letter) return ic_write(b, row.text(x, s, e, number));
}

// Expands a rewrite text for node n into intermediate code (a new string).
char* rewrite_expand(expand_state* x, node* n, const char* text) {
  ic_buffer b;
  ic_put(&b, 0);
  b.length = 0;
  bool is_quoted = false;
  char previous = 0;
  tpl_token t;
  for (uint32_t pos = 0;;) {
    pos = tpl_lex(text, pos, &t, TPL_REWRITE);
    if (t.kind == TPL_END) break;
    if (t.kind == TPL_ESCAPE) {
      rewrite_escape(x, &b, n, t.esc);
      previous = 0;
      continue;
    }
    char c = t.ch;
    if (c == ',' && text[pos] == ',') {
      ic_put(&b, ';');
      pos++;
      previous = ';';
      continue;
    }
    if (c == '`') is_quoted = true;
    if (c == ' ' || c == '\t' || c == '\n') is_quoted = false;
    if (!is_quoted && c >= 'a' && c <= 'z' && previous && strchr("&*$-:", previous)) c = (char)(c - 'a' + 'A');
    ic_put(&b, c);
    previous = c;
  }
  return b.text;
}

// ---- the pass ------------------------------------------------------------------------------------------

static uint32_t count_nodes(const node* n) {
  if (!n) return 0;
  uint32_t count = 1 + count_nodes(n->left) + count_nodes(n->right);
  for (uint32_t i = 0; i < vec_size(n->operands); i++) count += count_nodes(static_cast<node*>(vec_get(n->operands, i)));
  return count;
}

static bool is_path_copy(const node* n) {
  for (uint32_t i = 0; i < vec_size(path_copies); i++)
    if (vec_get(path_copies, i) == n) return true;
  return false;
}

// True when the replacement made by the pattern (outside the copied paths) holds operator op. A
// conversion of a routine's value is not the conversion rewritten ((int)f becomes ___fltol's long
// converted to int).
static bool holds_operator(const node* n, int op) {
  if (!n || is_path_copy(n)) return false;
  if (n->op == op && !(op == OP_CONV && n->left && n->left->op == OP_CALL)) return true;
  for (uint32_t i = 0; i < vec_size(n->operands); i++)
    if (holds_operator(static_cast<node*>(vec_get(n->operands, i)), op)) return true;
  return holds_operator(n->left, op) || holds_operator(n->right, op);
}

// The replacement as read, built again through the tree builder (which types every node and lowers
// calls); the copies of the rewritten tree's paths are already built and stay as they are.
static node* build_replacement(node* raw) {
  if (!raw || is_path_copy(raw)) return raw;
  if (op_is_leaf(raw->op)) {
    node* n = tree_lower(raw);
    node_free(raw);
    return n;
  }
  node* l = build_replacement(raw->left);
  node* r = op_is_binary(raw->op) ? build_replacement(raw->right) : nullptr;
  node* n = tree_make(raw->op, l, r);
  if (n && raw->source_text && !n->source_text) {
    n->source_text = raw->source_text;
    raw->source_text = nullptr;
  }
  raw->left = raw->right = nullptr;
  node_free(raw);
  return n;
}

static void read_text_records(const char* text) {
  input_source src;
  src.text = reinterpret_cast<const unsigned char*>(text);
  src.length = strlen(text);
  read_records(&src);
}

// Replaces n by what pattern p spells; null when the pattern has no replacement.
static node* apply_rewrite(expand_state* x, node* n, int p) {
  const uint32_t* w = md_pattern(x->setup.md, (uint32_t)p);
  if (w[MDW_TEMPLATE]) {
    char* decl = rewrite_expand(x, n, md_template(x->setup.md, (uint32_t)p));
    read_text_records(decl);
    free(decl);
  }
  node* replacement = nullptr;
  if (w[MDW_N_STRINGS]) {
    char* text = rewrite_expand(x, n, md_operand_string(x->setup.md, (uint32_t)p, 0));
    input_source src;
    src.text = reinterpret_cast<const unsigned char*>(text);
    src.length = strlen(text);
    path_copies = vec_new();
    src.rewrite_source = n;
    replacement = read_expression(&src);
    if (replacement && holds_operator(replacement, n->op)) msg_report(MSG_REWRITE_LOOP);   // fatal
    replacement = build_replacement(replacement);
    vec_free(path_copies);
    path_copies = nullptr;
    free(text);
  }
  if (w[MDW_TRAIL]) {
    char* trail = rewrite_expand(x, n, md_trail(x->setup.md, (uint32_t)p));
    read_text_records(trail);
    free(trail);
  }
  return replacement;
}

static bitset* all_registers() {
  static bitset* all = nullptr;
  if (!all) all = bs_copy(reg_cell_set(reg_cells(REG_ALLREG)));
  return all;
}

// True when some rewrite pattern names n's operator: only then is the matcher asked.
static bool may_rewrite(const expand_state* x, const node* n) {
  return x->setup.label || (x->setup.md && md_transition(x->setup.md, MD_GOAL_REWRITE, n->op) != 0);
}

// Rewrites every subtree of *at a rewrite pattern applies to, outermost first, looking at the node,
// then its right child, its call arguments and its left child; a replacement is looked at again in
// the next round, after it has been simplified. Returns the number of rewrites.
static uint32_t rewrite_all(expand_state* x, node** at) {
  node* n = *at;
  if (!n) return 0;
  if (may_rewrite(x, n) && xp_label(x, n, MD_GOAL_REWRITE, all_registers(), nullptr) == 0 && n->chain && n->chain->count > 0) {
    node* replacement = apply_rewrite(x, n, n->chain->elements[n->chain->count - 1].pattern);
    if (replacement) {
      md_coverage_count(x->setup.md, n->chain->elements[n->chain->count - 1].pattern);
      replacement->source_text = n->source_text;
      n->source_text = nullptr;
      *at = replacement;
      tree_free(n);
      return 1;
    }
  }
  uint32_t count = 0;
  if (op_is_binary(n->op)) count += rewrite_all(x, &n->right);
  for (uint32_t i = 0; i < vec_size(n->operands); i++) {
    node* arg = static_cast<node*>(vec_get(n->operands, i));
    count += rewrite_all(x, &arg);
    vec_set(n->operands, arg, i);
  }
  if (!op_is_leaf(n->op)) count += rewrite_all(x, &n->left);
  return count;
}

static node* rewrite_rounds(expand_state* x, node* tree) {
  tree = simplify_expression(tree);
  uint64_t limit = 20 + (uint64_t)count_nodes(tree);
  for (uint64_t round = 0; round < limit; round++) {
    if (rewrite_all(x, &tree) == 0) return tree;
    tree = simplify_expression(tree);
  }
  msg_report(MSG_REWRITE_LOOP);   // fatal
  return tree;
}

// Calls made here may hold calls among their arguments (a * b * c gives
// ___wmul(___wmul(a, b), c)). Arguments are stored in the order of the
// argument list, so an inner call that ran after an argument was stored
// would overwrite it where the two parameter blocks overlap (always, for the
// same routine). As for the calls of the source: the first argument that
// holds a call moves to the front, and each further one is computed into a
// temporary by a statement before (only where statements can be added).
node* rewrite_statement(expand_state* x, node* tree) { return order_call_arguments(rewrite_rounds(x, tree), nullptr); }

static void put_rewritten(expand_state* x, node* s, vec* list, int depth);

// A statement that code selection cannot label, written again a step at a
// time (refit_step), the statements each step puts in front made in turn.
// With simplify_last, a statement no step applies to is simplified again
// once, and the steps tried on what that gives: what the spills left in it
// (a store's target read in the store's place, under the conversion of its
// value, (char)*p of a long) has a simpler form, and the steps come first,
// which keep a truth value's operator (| of two comparisons) as they know it.
// A statement put in front is refitted one level deeper, up to 8 levels,
// unless it is smaller than the statement it came from (a part moved out,
// t = part): nested comparisons, each of whose operands is moved out in turn
// ((((p = 0) != 0) != 5) < 5 ...), go as deep as they nest, and the sizes
// bound it.
static node* refit(expand_state* x, node* s, vec* list, int depth, bool simplify_last) {
  bool simplified = !simplify_last;
  for (int step = 0; current_lowering().is_relowering && depth < 8 && step < 16 && s && !fits_anywhere(nullptr, s); step++) {
    vec* before = vec_new();
    uint32_t size = count_nodes(s);
    node* next = refit_step(s, before);
    for (uint32_t i = 0; i < vec_size(before); i++) {
      node* b = static_cast<node*>(vec_get(before, i));
      put_rewritten(x, b, list, count_nodes(b) < size ? depth : depth + 1);
    }
    vec_free(before);
    if (!next && simplified) break;
    simplified = simplified || !next;
    s = rewrite_rounds(x, next ? next : s);
  }
  return s;
}

// A statement rewritten, its calls ordered and their results spilled, then
// appended to list. Once pointer classes are known (the second lowering), a
// statement that code selection cannot label is refitted, and so is each
// statement the spills make (a call's result into a temporary, a store read
// as a value made a statement of its own).
static void put_rewritten(expand_state* x, node* s, vec* list, int depth) {
  s = rewrite_rounds(x, s);
  s = order_call_arguments(s, list);
  vec* spills = vec_new();
  s = spill_call_results(s, spills);
  for (uint32_t i = 0; i < vec_size(spills); i++)
    vec_push(list, refit(x, static_cast<node*>(vec_get(spills, i)), list, depth + 1, true));
  s = refit(x, s, list, depth, vec_size(spills) > 0);
  vec_free(spills);
  vec_push(list, s);
}

// Every statement of a function, rewritten in place, with the statements
// that compute nested calls' results in front of it.
void rewrite_function(expand_state* x, lowering_context* c) {
  cg_func* f = c->func;
  if (!f) return;
  lowering_scope scope(c);   // temporaries are the function's
  vec* list = vec_new();
  c->is_classed = sym_pointer_analysis_done;
  tree_position_scope position;
  lowering_steps_begin(STEP_BEFORE_ROUTINES, c);
  for (uint32_t i = 0; i < vec_size(f->stmts); i++) {
    node* s = static_cast<node*>(vec_get(f->stmts, i));
    if (s) position.set(s->file, s->line);   // statements made here carry the source line
    vec* parts = vec_new();
    s = lowering_steps_run(STEP_BEFORE_ROUTINES, s, parts, c);
    vec_push(parts, s);
    for (uint32_t k = 0; k < vec_size(parts); k++) put_rewritten(x, static_cast<node*>(vec_get(parts, k)), list, 0);
    vec_free(parts);
  }
  position.restore();
  vec_clear(f->stmts);
  lowering_steps_begin(STEP_AFTER_ROUTINES, c);
  for (uint32_t i = 0; i < vec_size(list); i++)
    vec_push(f->stmts, lowering_steps_run(STEP_AFTER_ROUTINES, static_cast<node*>(vec_get(list, i)), nullptr, c));
  vec_free(list);
}
