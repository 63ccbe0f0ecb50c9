// The texts of a rewrite pattern read by the code generator's own
// intermediate-code reader, as the rewrite pass will read them: both are
// expanded for a stand-in node of the pattern's operator (its children are
// variables of the first type the pattern's predicates accept), the template
// is read as declaration records and the operand string as one expression
// with its paths (LN, RN, J...N) taken into the stand-in. A text the reader
// refuses is reported at the line it was written on.
#include <cstring>

#include "coriant.h"
#include "expand.h"
#include "mdgen.h"
#include "msg.h"
#include "msg_numbers.h"

namespace {

bool predicates_hold(const uint32_t* w, const node* n) {
  for (int i = MDW_PRED1; i <= MDW_PRED2; i++) {
    uint32_t word = w[i];
    if (word && pred_eval((int)(word & ~MD_PRED_NEGATE), n) == ((word & MD_PRED_NEGATE) != 0)) return false;
  }
  return true;
}

node* stand_in_variable(const char* name, cg_type* t) {
  cg_symbol* s = sym_find_or_make(name);
  s->kind = 'F';
  s->storage = SC_EXTERN;
  s->type = t;
  return id_node(s);
}

// A node of the pattern's operator whose type the predicates accept, or null.
node* stand_in(const uint32_t* w) {
  static const char* const types[] = {"i", "ui", "c", "uc", "l", "ul", "f", "d"};
  for (const char* name : types) {
    cg_type* t = type_parse(name);
    node* n = node_new((int)w[MDW_OP]);
    n->type = t;
    if (!op_is_leaf(n->op)) n->left = stand_in_variable("_md_left", t);
    if (op_is_binary(n->op)) n->right = stand_in_variable("_md_right", t);
    if (predicates_hold(w, n)) return n;
    tree_free(n);
  }
  return nullptr;
}

input_source text_source(const char* text) {
  input_source src;
  src.text = reinterpret_cast<const unsigned char*>(text);
  src.length = strlen(text);
  return src;
}

bool is_started = false;
expand_state labels;   // the N letter's label numbers (the texts are read to check them, then dropped)

}  // namespace

void md_read_rewrite(const md_desc* d, const md_pattern_rec& p) {
  if (md_is_chain(p.w) || op_is_record((int)p.w[MDW_OP])) return;
  if (!is_started) {
    sym_install_base_types(false);
    is_started = true;
  }
  node* n = stand_in(p.w);
  if (!n) return;
  uint32_t errors = msg_error_count();
  if (!p.tpl.empty()) {
    md_at(d, p.tpl_pos);
    char* text = rewrite_expand(&labels, n, p.tpl.c_str());
    input_source src = text_source(text);
    read_records(&src);
    free(text);
  }
  if (!p.strings.empty()) {
    md_at(d, p.str_pos);
    char* text = rewrite_expand(&labels, n, p.strings[0].c_str());
    input_source src = text_source(text);
    src.rewrite_source = n;
    node* e = read_expression(&src);
    if (!e || next_token(&src)) msg_report(MSG_MD_REWRITE, "its replacement is not one expression of intermediate code");
    free(text);
  }
  if (msg_error_count() > errors) {
    md_at(d, p.pos);
    msg_report(MSG_MD_REWRITE, "the intermediate-code reader refuses its texts");
  }
}
