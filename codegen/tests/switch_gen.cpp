// Test helper: writes the switch code for one switch statement to standard
// output, so a script can assemble it into a program and run it.
//
//   coriant_switch_gen SIZE SIGNED STRATEGY LARGE VALUE...
//
// The selector is the variable _sel (SIZE bytes, signed when SIGNED is 1) in
// access RAM; case k (from 1) jumps to label l<k>, the default to l999. For a
// one-byte selector the code expects the selector in wreg. The jump table
// follows the code in the same psect (the table psect request is a comment).
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "coriant.h"
#include "expand.h"
#include "msg.h"
#include "xalloc.h"

void prog_exit(int status) { exit(status); }

static void put_line(void*, const char* text, uint32_t length) { fwrite(text, 1, length, stdout); }
static void select_psect(void*, int psect) { printf("; psect %d\n", psect); }
static int bank_of(const cg_symbol*) { return -1; }

int main(int argc, char** argv) {
  if (argc < 5) {
    fprintf(stderr, "usage: coriant_switch_gen SIZE SIGNED STRATEGY LARGE VALUE...\n");
    return 2;
  }
  msg_init();
  sym_install_base_types(false);
  int size = atoi(argv[1]);
  bool is_signed = atoi(argv[2]) != 0;
  static const char* const types[2][5] = {{"", "uc", "ui", "um", "ul"}, {"", "c", "i", "m", "l"}};
  cg_type* t = type_parse(size >= 1 && size <= 4 ? types[is_signed][size] : "uc");

  // The text pool and two patterns: the selector's operand string and the switch's template.
  static const char pool[] = "\0SND+N\0E9N";
  static const uint32_t patterns[3][MDW_COUNT] = {
      {}, {0, 0, 0, 0, 0, 0, 0, 0, OP_ID, 0, 0, 0, 0, 1, 1, MDK_NONE},
      {0, 0, 0, 0, 0, 0, 0, 0, OP_SWITCH, 0, 0, 7, 0, 0, 0, MDK_NONE}};
  md_table_set set{};
  set.name = "switch";
  set.patterns = patterns;
  set.n_patterns = 3;
  set.text = pool;
  set.n_text = sizeof pool;

  cg_symbol* sel = sym_find_or_make("sel");
  sel->kind = 'F';
  sel->storage = SC_EXTERN;
  sel->type = t;
  free(sel->asm_name);
  sel->asm_name = xstrdup("_sel");
  node* id = id_node(sel);
  id->type = t;
  id->chain = xnew<node_chain>();
  id->chain->elements[id->chain->count++] = chain_element{1, 0, 0, 0};

  node* chain = const_node(999);
  for (int i = argc - 1; i >= 5; i--) {
    node* c = node_new(OP_CASE);
    c->left = const_node((int32_t)strtoll(argv[i], nullptr, 0));
    c->right = const_node(i - 4);
    node* comma = node_new(OP_COMMA);
    comma->left = c;
    comma->right = chain;
    chain = comma;
  }
  node* sw = node_new(OP_SWITCH);
  sw->left = id;
  sw->right = chain;
  sw->switch_value = (int16_t)atoi(argv[3]);
  sw->chain = xnew<node_chain>();
  sw->chain->elements[sw->chain->count++] = chain_element{2, 0, 0, 0};

  cg_symbol* f = sym_find_or_make("dispatch");
  free(f->asm_name);
  f->asm_name = xstrdup("_dispatch");
  expand_setup s;
  s.md = &set;
  s.sink.put_line = put_line;
  s.sink.select_psect = select_psect;
  s.func = f;
  s.is_large_chip = atoi(argv[4]) != 0;
  pred_env.symbol_bank = bank_of;
  xp_begin_run(s, 999);
  xp_put('\t');
  xp_expand(sw, 0, md_template(&set, 2));
  xp_finish_template();
  xp_end_run();
  sym_reset();
  fflush(stdout);
  return msg_error_count() ? 1 : 0;
}
