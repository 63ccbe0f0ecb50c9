// Test helper: writes the code of one escape for a small tree to standard
// output, so a script can assemble it into a program and run it.
//
//   coriant_escape_gen switch SIZE SIGNED STRATEGY LARGE VALUE...
//   coriant_escape_gen delay CYCLES
//   coriant_escape_gen equal SIZE CONSTANT
//   coriant_escape_gen shift OP SIZE SIGNED COUNT        (OP: << >> rol ror)
//
// The operand is the variable _sel (SIZE bytes, signed when SIGNED is 1) in
// access RAM. A switch's case k (from 1) jumps to label l<k>, the default to
// l999; for a one-byte selector the code expects the selector in wreg. The
// jump table follows the code in the same psect (the psect request is a
// comment). A comparison leaves Z set when _sel equals the constant; a shift
// changes _sel in place; a delay takes exactly CYCLES cycles.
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

// The text pool and the patterns: the operand's string, then one template per escape.
static const char pool[] = "\0SND+N\0E9N\0E19N\0E21N\0E16N";
enum : int { P_MEM = 1, P_SWITCH = 2, P_DELAY = 3, P_EQUAL = 4, P_SHIFT = 5 };
static const uint32_t patterns[6][MDW_COUNT] = {
    {},
    {0, 0, 0, 0, 0, 0, 0, 0, OP_ID, 0, 0, 0, 0, 1, 1, MDK_NONE},
    {0, 0, 0, 0, 0, 0, 0, 0, OP_SWITCH, 0, 0, 7, 0, 0, 0, MDK_NONE},
    {0, 0, 0, 0, 0, 0, 0, 0, OP_CALL, 0, 0, 11, 0, 0, 0, MDK_NONE},
    {0, 0, 0, 0, 0, 0, 0, 0, OP_EQ, 0, 0, 16, 0, 0, 0, MDK_NONE},
    {0, 0, 0, 0, 0, 0, 0, 0, OP_ASSHL, 0, 0, 21, 0, 0, 0, MDK_NONE}};

static node* labelled(node* n, int pattern) {
  n->chain = xnew<node_chain>();
  n->chain->elements[n->chain->count++] = chain_element{(int16_t)pattern, 0, 0, 0};
  return n;
}

static node* operand(int size, bool is_signed) {
  static const char* const types[2][5] = {{"", "uc", "ui", "um", "ul"}, {"", "c", "i", "m", "l"}};
  cg_type* t = type_parse(size >= 1 && size <= 4 ? types[is_signed][size] : "uc");
  cg_symbol* sel = sym_find_or_make("sel");
  sel->kind = 'F';
  sel->storage = SC_EXTERN;
  sel->type = t;
  sym_rename(sel, &cg_symbol::asm_name, xstrdup("_sel"));
  node* id = id_node(sel);
  id->type = t;
  return labelled(id, P_MEM);
}

static node* binary(int op, node* l, node* r, cg_type* t) {
  node* n = node_new(op);
  n->left = l;
  n->right = r;
  n->type = t;
  return n;
}

static node* switch_tree(int argc, char** argv) {
  node* chain = const_node(999);
  for (int i = argc - 1; i >= 6; i--) {
    node* c = binary(OP_CASE, const_node((int32_t)strtoll(argv[i], nullptr, 0)), const_node(i - 5), base.v);
    chain = binary(OP_COMMA, c, chain, base.v);
  }
  node* sw = binary(OP_SWITCH, operand(atoi(argv[2]), atoi(argv[3]) != 0), chain, base.v);
  sw->switch_value = (int16_t)atoi(argv[4]);
  return labelled(sw, P_SWITCH);
}

static int shift_op(const char* name) {
  if (strcmp(name, "<<") == 0) return OP_ASSHL;
  if (strcmp(name, ">>") == 0) return OP_ASSHR;
  return strcmp(name, "rol") == 0 ? OP_SHL_GE : OP_SHR_LE;
}

int main(int argc, char** argv) {
  if (argc < 3) {
    fprintf(stderr, "usage: coriant_escape_gen switch|delay|equal|shift ...\n");
    return 2;
  }
  msg_init();
  sym_install_base_types(false);
  md_table_set set{};
  set.name = "escapes";
  set.patterns = patterns;
  set.n_patterns = 6;
  set.text = pool;
  set.n_text = sizeof pool;
  const char* mode = argv[1];
  node* tree = nullptr;
  bool is_large = false;
  if (strcmp(mode, "switch") == 0 && argc >= 6) {
    tree = switch_tree(argc, argv);
    is_large = atoi(argv[5]) != 0;
  } else if (strcmp(mode, "delay") == 0) {
    cg_symbol* d = sym_find_or_make("__delay");
    tree = labelled(binary(OP_CALL, id_node(d), const_node((int32_t)strtoll(argv[2], nullptr, 0)), base.v), P_DELAY);
  } else if (strcmp(mode, "equal") == 0 && argc >= 4) {
    node* v = operand(atoi(argv[2]), false);
    node* c = const_node((int32_t)strtoll(argv[3], nullptr, 0));
    c->type = v->type;
    tree = labelled(binary(OP_EQ, v, c, base.b), P_EQUAL);
  } else if (strcmp(mode, "shift") == 0 && argc >= 6) {
    node* v = operand(atoi(argv[3]), atoi(argv[4]) != 0);
    tree = labelled(binary(shift_op(argv[2]), v, const_node(atoi(argv[5])), v->type), P_SHIFT);
  } else {
    fprintf(stderr, "coriant_escape_gen: bad arguments\n");
    return 2;
  }
  cg_symbol* f = sym_find_or_make("dispatch");
  sym_rename(f, &cg_symbol::asm_name, xstrdup("_dispatch"));
  expand_setup s;
  s.md = &set;
  s.sink.put_line = put_line;
  s.sink.select_psect = select_psect;
  s.func = f;
  s.is_large_chip = is_large;
  pred_env.symbol_bank = bank_of;
  expand_state xs;
  xp_begin_run(&xs, s, 999);
  xp_put(&xs, '\t');
  xp_expand(&xs, tree, 0, md_template(&set, (uint32_t)tree->chain->elements[0].pattern));
  xp_finish_template(&xs);
  xp_end_run(&xs);
  sym_reset();
  fflush(stdout);
  return msg_error_count() ? 1 : 0;
}
