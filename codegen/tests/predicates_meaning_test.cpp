// The predicates that no pattern of the PIC18 description names, by their
// meaning: a table of trees on which each holds and trees on which it does
// not. A predicate the description stops naming must join the table, so no
// predicate is left with only the no-crash run of predicates_test.cpp.
#include <gtest/gtest.h>

#include <functional>
#include <set>
#include <string>

#include "coriant.h"
#include "md_tables.h"
#include "msg.h"
#include "regs.h"
#include "select_trees.h"

namespace {

// The fixture has no data of its own: the state the predicates read lives in globals such as
// pred_env, and SetUp is what puts it back to a starting point. GoogleTest calls SetUp once before
// each test body, which is not enough for a test that walks many trees, so TableOfCases calls it
// again for every row.
struct PredicateMeaning : ::testing::Test {
  void SetUp() override { reset_for_selection(); }
};

// Changes the type in two places, because a predicate may look at the node's type or at the type
// of the symbol behind it, and the two must agree. The symbol is dereferenced unchecked, so the
// node has to carry one; the table passes only results of var(). The type string given to that
// var() is therefore just a starting value: var("_a", "uc") becomes a 5-byte array once typed()
// has run.
node* typed(node* n, cg_type* t) {
  n->sym->type = t;
  n->type = t;
  return n;
}

// A pointer type with the class word and size the points-to analysis would give.
cg_type* pointer(uint32_t word, uint8_t size) {
  // The parsed type is copied into a newly allocated one before it is changed, so the object
  // type_parse returned keeps its own class word and size. The copy is shallow and still points at
  // the same target type. Each call allocates anew, so the "same class" rows compare two separate
  // type objects with equal contents, and a predicate that compared only their addresses would
  // fail them.
  cg_type* t = type_alloc();
  *t = *type_parse("*uc");
  // The word is a set of class bits that can be combined, as the PTRCONV row does with PC_CONST |
  // PC_BANKED. That row holds although the two words differ, because both pointers are 2 bytes
  // wide.
  t->ptr_word = word;
  // Set apart from the class word because some predicates need both: RIGHT_CODE_8_PTR holds for
  // PC_CONST with size 1 and fails for PC_CONST with size 2. Nothing here checks that word and
  // size fit together, so the caller has to pass a sensible pair.
  t->ptr_size = size;
  return t;
}

// A structure of the size given (laid out already).
cg_type* structure(const char* tag, uint32_t size) {
  // Unlike pointer(), this makes no copy and writes straight into the structure record of the
  // parsed type. Keep one size for each tag, as the table does (S1 is 6 bytes, S2 is 4, S3 is 1),
  // so that no two trees can disagree about the size of the same structure.
  cg_type* t = type_parse(tag);
  t->st->size = size;
  // The size is written by hand and no members are supplied here to compute it from, so the flag
  // has to say that the layout is finished and the size can be used as it stands.
  t->st->is_laid_out = true;
  return t;
}

// A conversion of the operand to the type.
node* conv(node* from, cg_type* to) {
  // The operand keeps its own type and the node carries the target type, so a predicate gets the
  // source from n->left->type and the destination from n->type. For the row "(l)i" the left
  // operand is a 2-byte int and the node a 4-byte long; reading the two the wrong way round would
  // swap the answers of LSIGNWORD and LDWORD.
  node* n = node_new(OP_CONV);
  n->left = from;
  n->type = to;
  return n;
}
// Shorthand for targets that a type string can describe. The inner call passes a cg_type pointer
// and so picks the overload above instead of recursing. Targets that need a given class word and
// size go to that overload directly, with a type made by pointer().
node* conv(node* from, const char* to) { return conv(from, type_parse(to)); }

// Both operands must be non-null node trees, and they are linked into the new node, not copied.
// Build fresh operands for each call, as the table does even for x = x, where var("_x", "i") is
// called twice.
node* binary(int op, node* l, node* r) {
  node* n = node_new(op);
  n->left = l;
  n->right = r;
  // The result takes the left operand's type, which suits assignments, shifts and pointer
  // arithmetic; the right operand's type has no influence. In the STARINC rows p + 2 is thus an
  // int pointer. The constant there counts bytes: an int has 2 bytes, so adding 2 is one step of
  // the pointer and holds, while adding 1 is half a step and does not.
  n->type = l->type;
  return n;
}

// A bit-field of an unsigned char at the offset, of the width given.
node* bitfield(uint8_t offset, uint8_t width) {
  // The node keeps only a pointer to its offset and width, so the descriptor must outlive this
  // function; a local one would be gone before the predicate read it. Static storage solves that
  // without anything to free.
  static bit_member members[64];
  static int used = 0;
  // The slots are handed out in a ring: call 1 gets slot 0, call 64 gets slot 63 and call 65 gets
  // slot 0 again, overwriting the first descriptor. A tree is therefore good only until 64 further
  // bit-fields have been made. The table test evaluates each tree as soon as it is built, so even
  // repeated runs never reach back to an overwritten slot.
  bit_member* m = &members[used++ % 64];
  *m = bit_member{offset, width};
  node* n = node_new(OP_BITFIELD);
  n->left = var("_bits", "uc");
  n->member = m;
  // The node has the type of the byte that contains the field, whatever the width, so a 1-bit
  // field and a 7-bit field differ only in their member. Predicates on width and offset have to
  // look there and not at the type.
  n->type = type_parse("uc");
  return n;
}

// The routine is a variable of function type in the left operand, and its name is all that tells
// some calls apart: the BDIVOP and BMODOP rows build identical trees except for ___lbdiv and
// ___lbmod. The type given is that of the call's result. It defaults to void, which the holding
// L_AINT_VOID row relies on when it converts a call.
node* call(const char* routine, const char* type = "v") {
  node* c = node_new(OP_CALL);
  c->left = var(routine, "(v");
  c->type = type_parse(type);
  return c;
}

// A call of a delay routine with the count given.
node* delay_call(int32_t count) {
  node* c = call("___delay");
  // The argument hangs on the right of the call node, which call() leaves unset, and that is where
  // the delay predicates must find the count. The rows sit on both sides of each limit: 6 holds
  // and 7 fails for NOLOOP, 1792 holds and 1793 fails for ONELOOP.
  c->right = con(count);
  return c;
}

// x = (x << 4) | (x >> k) on an unsigned char.
node* swap_of(int k) {
  // Only k = 4 exchanges the two halves of the byte. With x = 0xAB the left shift gives 0xB0 in a
  // byte and the right shift 0x0A, together 0xBA. With k = 3 the right shift gives 0x15 and the
  // result is 0xB5, which is no swap, although the tree has the same shape. The variable is built
  // three times, so the predicate has to recognise it as the same one in separate nodes.
  return binary(OP_ASSIGN, var("_x", "uc"),
                binary(OP_OR, binary(OP_SHL, var("_x", "uc"), con(4, "uc")), binary(OP_SHR, var("_x", "uc"), con(k, "uc"))));
}

// A row holds a function that builds the tree, not the tree itself. The nodes are thus made only
// when the row is evaluated, after the state has been reset for it, and a builder can also set the
// pred_env fields its predicate depends on. The second test reads the rows without calling any
// builder.
struct meaning_case {
  // Printed when a check on the row fails, so it should name the predicate and the tree; the loop
  // over the table gives no other clue to which row it was.
  const char* what;
  // The plain PRED_ number, without the MD_PRED_NEGATE bit. The coverage test compares it with
  // numbers from which that bit has been cleared, so a row carrying it would not count for its
  // predicate.
  int predicate;
  // Called once per evaluation, and it must return a new tree each time, because the table lives
  // as long as the program while the state around the trees is reset between rows.
  std::function<node*()> tree;
  bool holds;
};

// A bit variable (or a byte) placed as placement would place it: names starting "_a" in access
// RAM, "_f" in bank 15, any other in bank 3; with the bank-15 erratum of some chips or without.
int bank_by_name(const cg_symbol* s) { return s->name[1] == 'a' ? -1 : s->name[1] == 'f' ? 15 : 3; }
// This has a side effect besides returning a variable: it changes the global pred_env, so the
// predicate must be evaluated before another builder or a reset touches it. Both fields are
// written on every call, and the default argument writes false explicitly, so a row without the
// erratum cannot pick it up from the row before.
node* placed(const char* name, const char* type, bool has_erratum = false) {
  // Placement is asked for through this function pointer, so the name alone decides the bank, by
  // the character after the underscore: "_ab" gives -1 for access RAM, "_fb" gives 15 and "_b3"
  // gives 3. A new row must choose its variable's name with that in mind, since a name starting
  // with "_f" lands in bank 15 whatever it was meant to be.
  pred_env.symbol_bank = bank_by_name;
  pred_env.has_bank15_erratum = has_erratum;
  return var(name, type);
}

// Both tests read this one table, so the coverage check speaks about exactly the rows that are
// evaluated. It is built on the first call and then kept, which makes the returned reference valid
// for the rest of the run.
const std::vector<meaning_case>& cases() {
  // Rows usually come in pairs just either side of a limit, such as 255 and 256 bytes for
  // BIG_OBJECT, so that an off-by-one shows. The type of a constant can decide the answer: 0xFE as
  // a byte has the complement 0x01, a single bit, so ONEBITCOMP holds, but as a word the
  // complement is 0xFF01 and it fails. For SAMEBANK, 0x100 and 0x1F0 share bank 1 while 0x200 is
  // in bank 2; an operand at 0x20, in access RAM, goes with either.
  static const std::vector<meaning_case> table = {
      // constants
      {"FIFTEEN 15", PRED_FIFTEEN, [] { return con(15); }, true},
      {"FIFTEEN 16", PRED_FIFTEEN, [] { return con(16); }, false},
      {"SIXTEEN 16", PRED_SIXTEEN, [] { return con(16); }, true},
      {"SIXTEEN a variable", PRED_SIXTEEN, [] { return var("_v", "uc"); }, false},
      {"TWENTYTHREE 23", PRED_TWENTYTHREE, [] { return con(23); }, true},
      {"TWENTYTHREE 24", PRED_TWENTYTHREE, [] { return con(24); }, false},
      {"TWENTYFOUR 24", PRED_TWENTYFOUR, [] { return con(24); }, true},
      {"TWENTYFOUR 23", PRED_TWENTYFOUR, [] { return con(23); }, false},
      {"THIRTYONE 31", PRED_THIRTYONE, [] { return con(31); }, true},
      {"THIRTYONE 32", PRED_THIRTYONE, [] { return con(32); }, false},
      {"THIRTYTWO 32", PRED_THIRTYTWO, [] { return con(32); }, true},
      {"THIRTYTWO 31", PRED_THIRTYTWO, [] { return con(31); }, false},
      {"SIXTYTHREE 63", PRED_SIXTYTHREE, [] { return con(63); }, true},
      {"SIXTYTHREE 64", PRED_SIXTYTHREE, [] { return con(64); }, false},
      {"SIXTYFOUR 64", PRED_SIXTYFOUR, [] { return con(64); }, true},
      {"SIXTYFOUR 63", PRED_SIXTYFOUR, [] { return con(63); }, false},
      {"ONETWENTYEIGHT 128", PRED_ONETWENTYEIGHT, [] { return con(128); }, true},
      {"ONETWENTYEIGHT -128", PRED_ONETWENTYEIGHT, [] { return con(-128, "l"); }, false},
      {"ONETWENTYSEVEN 127", PRED_ONETWENTYSEVEN, [] { return con(127); }, true},
      {"ONETWENTYSEVEN 128", PRED_ONETWENTYSEVEN, [] { return con(128); }, false},
      {"TWELVE 12", PRED_TWELVE, [] { return con(12); }, true},
      {"TWELVE 13", PRED_TWELVE, [] { return con(13); }, false},
      {"SEVEN 7", PRED_SEVEN, [] { return con(7); }, true},
      {"SEVEN 8", PRED_SEVEN, [] { return con(8); }, false},
      {"FOUR 4", PRED_FOUR, [] { return con(4); }, true},
      {"FOUR 5", PRED_FOUR, [] { return con(5); }, false},
      {"FIVE 5", PRED_FIVE, [] { return con(5); }, true},
      {"FIVE 4", PRED_FIVE, [] { return con(4); }, false},
      {"SIX 6", PRED_SIX, [] { return con(6); }, true},
      {"SIX 7", PRED_SIX, [] { return con(7); }, false},
      {"ISTHREE 3", PRED_ISTHREE, [] { return con(3); }, true},
      {"ISTHREE 4", PRED_ISTHREE, [] { return con(4); }, false},
      {"ISTEN 10", PRED_ISTEN, [] { return con(10); }, true},
      {"ISTEN 11", PRED_ISTEN, [] { return con(11); }, false},
      {"HEX80 0x80", PRED_HEX80, [] { return con(0x80); }, true},
      {"HEX80 0x7F", PRED_HEX80, [] { return con(0x7F); }, false},
      {"BYTE_FF 255", PRED_BYTE_FF, [] { return con(255); }, true},
      {"BYTE_FF 254", PRED_BYTE_FF, [] { return con(254); }, false},
      {"BYTE_FF00 0xFF00", PRED_BYTE_FF00, [] { return con(0xFF00); }, true},
      {"BYTE_FF00 0xFF01", PRED_BYTE_FF00, [] { return con(0xFF01); }, false},
      {"BYTE256 256", PRED_BYTE256, [] { return con(256); }, true},
      {"BYTE256 255", PRED_BYTE256, [] { return con(255); }, false},
      {"BYTE65536 65536", PRED_BYTE65536, [] { return con(65536); }, true},
      {"BYTE65536 65535", PRED_BYTE65536, [] { return con(65535); }, false},
      {"BYTE16777216 2^24", PRED_BYTE16777216, [] { return con(16777216); }, true},
      {"BYTE16777216 2^24 - 1", PRED_BYTE16777216, [] { return con(16777215); }, false},
      {"WORDCONST 65535", PRED_WORDCONST, [] { return con(65535); }, true},
      {"WORDCONST 0", PRED_WORDCONST, [] { return con(0); }, false},
      {"WORDCONST 65536", PRED_WORDCONST, [] { return con(65536); }, false},
      {"ONE_TO_THREE 1", PRED_ONE_TO_THREE, [] { return con(1); }, true},
      {"ONE_TO_THREE 3", PRED_ONE_TO_THREE, [] { return con(3); }, true},
      {"ONE_TO_THREE 4", PRED_ONE_TO_THREE, [] { return con(4); }, false},
      {"ONE_TO_THREE 0", PRED_ONE_TO_THREE, [] { return con(0); }, false},
      {"POSITIVE 0", PRED_POSITIVE, [] { return con(0, "l"); }, true},
      {"POSITIVE -1", PRED_POSITIVE, [] { return con(-1, "l"); }, false},
      {"EVENCONST 2", PRED_EVENCONST, [] { return con(2); }, true},
      {"EVENCONST 3", PRED_EVENCONST, [] { return con(3); }, false},
      {"THIRDBYTE 0x120000", PRED_THIRDBYTE, [] { return con(0x120000); }, true},
      {"THIRDBYTE 0x120001", PRED_THIRDBYTE, [] { return con(0x120001); }, false},
      {"THIRDBYTE 0", PRED_THIRDBYTE, [] { return con(0); }, false},
      {"FOURTHBYTE 0xFFFFFF (no bit in the fourth byte)", PRED_FOURTHBYTE, [] { return con(0xFFFFFF); }, true},
      {"FOURTHBYTE 0x1000000", PRED_FOURTHBYTE, [] { return con(0x1000000); }, false},
      {"ONEBIT_24 2^24", PRED_ONEBIT_24, [] { return con(0x1000000); }, true},
      {"ONEBIT_24 2^23", PRED_ONEBIT_24, [] { return con(0x800000); }, false},
      // sizes and signedness
      {"NOTBYTE an int", PRED_NOTBYTE, [] { return var("_i", "i"); }, true},
      {"NOTBYTE a char", PRED_NOTBYTE, [] { return var("_c", "c"); }, false},
      {"NOTFLOAT a long", PRED_NOTFLOAT, [] { return var("_l", "l"); }, true},
      {"NOTFLOAT a float", PRED_NOTFLOAT, [] { return var("_f", "f"); }, false},
      {"UNSLONG unsigned long", PRED_UNSLONG, [] { return var("_u", "ul"); }, true},
      {"UNSLONG long", PRED_UNSLONG, [] { return var("_l", "l"); }, false},
      {"SIGNLONG long", PRED_SIGNLONG, [] { return var("_l", "l"); }, true},
      {"SIGNLONG unsigned long", PRED_SIGNLONG, [] { return var("_u", "ul"); }, false},
      {"UNSIGNED unsigned int", PRED_UNSIGNED, [] { return var("_u", "ui"); }, true},
      {"UNSIGNED int", PRED_UNSIGNED, [] { return var("_i", "i"); }, false},
      {"SHLONG a 3-byte integer", PRED_SHLONG, [] { return var("_m", "m"); }, true},
      {"SHLONG a 3-byte float", PRED_SHLONG, [] { return var("_f", "f"); }, false},
      {"ISLOGICAL a bit", PRED_ISLOGICAL, [] { return var("_b", "b"); }, true},
      {"ISLOGICAL a char", PRED_ISLOGICAL, [] { return var("_c", "uc"); }, false},
      {"ZFILL_BYTE_SHIFT unsigned char", PRED_ZFILL_BYTE_SHIFT, [] { return var("_c", "uc"); }, true},
      {"ZFILL_BYTE_SHIFT a shift", PRED_ZFILL_BYTE_SHIFT, [] { return binary(OP_SHL, var("_i", "i"), con(1, "i")); }, true},
      {"ZFILL_BYTE_SHIFT signed char", PRED_ZFILL_BYTE_SHIFT, [] { return var("_c", "c"); }, false},
      {"OBJ_BIGER_4 a 5-byte array", PRED_OBJ_BIGER_4, [] { return typed(var("_a", "uc"), type_array(type_parse("uc"), 5)); }, true},
      {"OBJ_BIGER_4 a long", PRED_OBJ_BIGER_4, [] { return var("_l", "l"); }, false},
      {"BIG_OBJECT 256 bytes", PRED_BIG_OBJECT, [] { return typed(var("_a", "uc"), type_array(type_parse("uc"), 256)); }, true},
      {"BIG_OBJECT 255 bytes", PRED_BIG_OBJECT, [] { return typed(var("_a", "uc"), type_array(type_parse("uc"), 255)); }, false},
      {"NOT_PTR an int", PRED_NOT_PTR, [] { return var("_i", "i"); }, true},
      {"NOT_PTR a pointer", PRED_NOT_PTR, [] { return var("_p", "*uc"); }, false},
      // conversions: the left operand's size and kind
      {"LONG_TO_BYTE (uc)l", PRED_LONG_TO_BYTE, [] { return conv(var("_l", "l"), "uc"); }, true},
      {"LONG_TO_BYTE (uc)f", PRED_LONG_TO_BYTE, [] { return conv(var("_d", "d"), "uc"); }, false},
      {"WORD_TO_BYTE (uc)i", PRED_WORD_TO_BYTE, [] { return conv(var("_i", "i"), "uc"); }, true},
      {"WORD_TO_BYTE (ui)l", PRED_WORD_TO_BYTE, [] { return conv(var("_l", "l"), "ui"); }, false},
      {"TRI_TO_BYTE (uc)m", PRED_TRI_TO_BYTE, [] { return conv(var("_m", "m"), "uc"); }, true},
      {"TRI_TO_BYTE (uc)i", PRED_TRI_TO_BYTE, [] { return conv(var("_i", "i"), "uc"); }, false},
      {"LSIGNWORD (l)i", PRED_LSIGNWORD, [] { return conv(var("_i", "i"), "l"); }, true},
      {"LSIGNWORD (l)ui", PRED_LSIGNWORD, [] { return conv(var("_u", "ui"), "l"); }, false},
      {"LUNSWORD (l)ui", PRED_LUNSWORD, [] { return conv(var("_u", "ui"), "l"); }, true},
      {"LUNSWORD (l)i", PRED_LUNSWORD, [] { return conv(var("_i", "i"), "l"); }, false},
      {"LDWORD (i)l", PRED_LDWORD, [] { return conv(var("_l", "l"), "i"); }, true},
      {"LDWORD (l)i", PRED_LDWORD, [] { return conv(var("_i", "i"), "l"); }, false},
      {"LUNSLONG (i)ul", PRED_LUNSLONG, [] { return conv(var("_u", "ul"), "i"); }, true},
      {"LUNSLONG (i)l", PRED_LUNSLONG, [] { return conv(var("_l", "l"), "i"); }, false},
      {"LSIGNLONG (i)l", PRED_LSIGNLONG, [] { return conv(var("_l", "l"), "i"); }, true},
      {"LSIGNLONG (i)ul", PRED_LSIGNLONG, [] { return conv(var("_u", "ul"), "i"); }, false},
      {"L_AINT_VOID (v)call", PRED_L_AINT_VOID, [] { return conv(call("_f"), "v"); }, true},
      {"L_AINT_VOID (v)i", PRED_L_AINT_VOID, [] { return conv(var("_i", "i"), "v"); }, false},
      {"LLONGER a 5-byte left", PRED_LLONGER,
       [] { return binary(OP_ASSIGN, typed(var("_a", "uc"), type_array(type_parse("uc"), 5)), var("_b", "uc")); }, true},
      {"LLONGER a long left", PRED_LLONGER, [] { return binary(OP_ASSIGN, var("_l", "l"), var("_k", "l")); }, false},
      {"UNSCONV (ui)uc", PRED_UNSCONV, [] { return conv(var("_c", "uc"), "ui"); }, true},
      {"UNSCONV (uc)ui", PRED_UNSCONV, [] { return conv(var("_u", "ui"), "uc"); }, false},
      {"UNSCONV (i)c", PRED_UNSCONV, [] { return conv(var("_c", "c"), "i"); }, false},
      {"UNSCONV_NOT_PTR (ui)uc", PRED_UNSCONV_NOT_PTR, [] { return conv(var("_c", "uc"), "ui"); }, true},
      {"UNSCONV_NOT_PTR to a pointer", PRED_UNSCONV_NOT_PTR, [] { return conv(var("_c", "uc"), pointer(PC_BANKED, 2)); }, false},
      {"SIGNCONV (i)c", PRED_SIGNCONV, [] { return conv(var("_c", "c"), "i"); }, true},
      {"SIGNCONV (i)uc", PRED_SIGNCONV, [] { return conv(var("_c", "uc"), "i"); }, false},
      {"SIGNCONV (c)c", PRED_SIGNCONV, [] { return conv(var("_c", "c"), "c"); }, false},
      // volatile operands
      {"BYTE_VOLATILE a volatile byte", PRED_BYTE_VOLATILE, [] { return volatile_var("_v", "uc"); }, true},
      {"BYTE_VOLATILE a plain byte", PRED_BYTE_VOLATILE, [] { return var("_c", "uc"); }, false},
      {"BYTE_VOLATILE a volatile word", PRED_BYTE_VOLATILE, [] { return volatile_var("_v", "ui"); }, false},
      {"NONVOLATILE a plain byte", PRED_NONVOLATILE, [] { return var("_c", "uc"); }, true},
      {"NONVOLATILE a volatile byte", PRED_NONVOLATILE, [] { return volatile_var("_v", "uc"); }, false},
      {"RIGHT_NONVOLATILE x = y", PRED_RIGHT_NONVOLATILE, [] { return binary(OP_ASSIGN, var("_x", "uc"), var("_y", "uc")); }, true},
      {"RIGHT_NONVOLATILE x = v", PRED_RIGHT_NONVOLATILE,
       [] { return binary(OP_ASSIGN, var("_x", "uc"), volatile_var("_v", "uc")); }, false},
      {"NOVERLAP_NONVOL x = y", PRED_NOVERLAP_NONVOL, [] { return binary(OP_ASSIGN, var("_x", "i"), var("_y", "i")); }, true},
      {"NOVERLAP_NONVOL x = x", PRED_NOVERLAP_NONVOL, [] { return binary(OP_ASSIGN, var("_x", "i"), var("_x", "i")); }, false},
      {"NOVERLAP_NONVOL v = y", PRED_NOVERLAP_NONVOL, [] { return binary(OP_ASSIGN, volatile_var("_v", "i"), var("_y", "i")); }, false},
      {"LBYTE_NONVOL byte = 1", PRED_LBYTE_NONVOL, [] { return binary(OP_ASSIGN, var("_c", "uc"), con(1, "uc")); }, true},
      {"LBYTE_NONVOL volatile byte = 1", PRED_LBYTE_NONVOL, [] { return binary(OP_ASSIGN, volatile_var("_v", "uc"), con(1, "uc")); }, false},
      {"LWORD_NONVOL word = 1", PRED_LWORD_NONVOL, [] { return binary(OP_ASSIGN, var("_i", "i"), con(1, "i")); }, true},
      {"LWORD_NONVOL byte = 1", PRED_LWORD_NONVOL, [] { return binary(OP_ASSIGN, var("_c", "uc"), con(1, "uc")); }, false},
      {"LLONG_NONVOL long = 1", PRED_LLONG_NONVOL, [] { return binary(OP_ASSIGN, var("_l", "l"), con(1, "l")); }, true},
      {"LLONG_NONVOL volatile long = 1", PRED_LLONG_NONVOL, [] { return binary(OP_ASSIGN, volatile_var("_v", "l"), con(1, "l")); }, false},
      // registers, calls, the chip
      {"HASWORDREG a word in fsr1", PRED_HASWORDREG, [] { return held("_w", "ui", REG_FSR1); }, true},
      {"HASWORDREG a byte in a register", PRED_HASWORDREG, [] { return held("_c", "uc", REG_FSR2L); }, false},
      {"HASWORDREG a word in memory", PRED_HASWORDREG, [] { return var("_w", "ui"); }, false},
      {"ISFSR_LEFT p in fsr1 = q", PRED_ISFSR_LEFT, [] { return binary(OP_ASSIGN, held("_p", "*uc", REG_FSR1), var("_q", "*uc")); }, true},
      {"ISFSR_LEFT p = q", PRED_ISFSR_LEFT, [] { return binary(OP_ASSIGN, var("_p", "*uc"), var("_q", "*uc")); }, false},
      {"BDIVOP ___lbdiv", PRED_BDIVOP, [] { return call("___lbdiv", "ul"); }, true},
      {"BDIVOP ___lbmod", PRED_BDIVOP, [] { return call("___lbmod", "ul"); }, false},
      {"BMODOP ___lbmod", PRED_BMODOP, [] { return call("___lbmod", "ul"); }, true},
      {"BMODOP ___lbdiv", PRED_BMODOP, [] { return call("___lbdiv", "ul"); }, false},
      {"VA_START ___va_start", PRED_VA_START, [] { return call("___va_start"); }, true},
      {"VA_START another routine", PRED_VA_START, [] { return call("___va_end"); }, false},
      {"NOT_VA_START another routine", PRED_NOT_VA_START, [] { return call("___va_end"); }, true},
      {"NOT_VA_START ___va_start", PRED_NOT_VA_START, [] { return call("___va_start"); }, false},
      {"TBLPTR_1 width 1", PRED_TBLPTR_1, [] { pred_env.tblptr_width = 1; return con(0); }, true},
      {"TBLPTR_1 width 2", PRED_TBLPTR_1, [] { pred_env.tblptr_width = 2; return con(0); }, false},
      {"TBLPTR_2 width 2", PRED_TBLPTR_2, [] { pred_env.tblptr_width = 2; return con(0); }, true},
      {"TBLPTR_2 width 3", PRED_TBLPTR_2, [] { pred_env.tblptr_width = 3; return con(0); }, false},
      {"TBLPTR_3 width 3", PRED_TBLPTR_3, [] { pred_env.tblptr_width = 3; return con(0); }, true},
      {"TBLPTR_3 width 4", PRED_TBLPTR_3, [] { pred_env.tblptr_width = 4; return con(0); }, false},
      {"TBLPTRU_IS_ZERO set", PRED_TBLPTRU_IS_ZERO, [] { pred_env.is_tblptru_zero = true; return con(0); }, true},
      {"TBLPTRU_IS_ZERO not set", PRED_TBLPTRU_IS_ZERO, [] { pred_env.is_tblptru_zero = false; return con(0); }, false},
      {"SAMEBANK two objects in bank 1", PRED_SAMEBANK,
       [] { return binary(OP_ASSIGN, absolute("_a", "uc", 0x100), absolute("_b", "uc", 0x1F0)); }, true},
      {"SAMEBANK banks 1 and 2", PRED_SAMEBANK,
       [] { return binary(OP_ASSIGN, absolute("_a", "uc", 0x100), absolute("_b", "uc", 0x200)); }, false},
      {"SAMEBANK one in access RAM", PRED_SAMEBANK,
       [] { return binary(OP_ASSIGN, absolute("_a", "uc", 0x20), absolute("_b", "uc", 0x200)); }, true},
      // bit-fields
      {"ONEBITF width 1", PRED_ONEBITF, [] { return bitfield(3, 1); }, true},
      {"ONEBITF width 2", PRED_ONEBITF, [] { return bitfield(3, 2); }, false},
      {"ONEBITF no bit-field", PRED_ONEBITF, [] { return var("_c", "uc"); }, false},
      {"BITOFF_1 at 1", PRED_BITOFF_1, [] { return bitfield(1, 1); }, true},
      {"BITOFF_1 at 2", PRED_BITOFF_1, [] { return bitfield(2, 1); }, false},
      {"BITOFF_2 at 2", PRED_BITOFF_2, [] { return bitfield(2, 1); }, true},
      {"BITOFF_2 at 3", PRED_BITOFF_2, [] { return bitfield(3, 1); }, false},
      {"BITOFF_3 at 3", PRED_BITOFF_3, [] { return bitfield(3, 1); }, true},
      {"BITOFF_3 at 4", PRED_BITOFF_3, [] { return bitfield(4, 1); }, false},
      {"BITOFF_4 at 4", PRED_BITOFF_4, [] { return bitfield(4, 1); }, true},
      {"BITOFF_4 at 5", PRED_BITOFF_4, [] { return bitfield(5, 1); }, false},
      {"BITOFF_5 at 5", PRED_BITOFF_5, [] { return bitfield(5, 1); }, true},
      {"BITOFF_5 at 6", PRED_BITOFF_5, [] { return bitfield(6, 1); }, false},
      {"BITOFF_6 at 6", PRED_BITOFF_6, [] { return bitfield(6, 1); }, true},
      {"BITOFF_6 at 7", PRED_BITOFF_6, [] { return bitfield(7, 1); }, false},
      {"BITOFF_7 at 7", PRED_BITOFF_7, [] { return bitfield(7, 1); }, true},
      {"BITOFF_7 at 0", PRED_BITOFF_7, [] { return bitfield(0, 1); }, false},
      {"BITF_3BIT width 3", PRED_BITF_3BIT, [] { return bitfield(0, 3); }, true},
      {"BITF_3BIT width 4", PRED_BITF_3BIT, [] { return bitfield(0, 4); }, false},
      {"BITF_4BIT width 4", PRED_BITF_4BIT, [] { return bitfield(0, 4); }, true},
      {"BITF_4BIT width 3", PRED_BITF_4BIT, [] { return bitfield(0, 3); }, false},
      {"BITF_5BIT width 5", PRED_BITF_5BIT, [] { return bitfield(0, 5); }, true},
      {"BITF_5BIT width 6", PRED_BITF_5BIT, [] { return bitfield(0, 6); }, false},
      {"BITF_6BIT width 6", PRED_BITF_6BIT, [] { return bitfield(0, 6); }, true},
      {"BITF_6BIT width 7", PRED_BITF_6BIT, [] { return bitfield(0, 7); }, false},
      {"BITF_7BIT width 7", PRED_BITF_7BIT, [] { return bitfield(0, 7); }, true},
      {"BITF_7BIT width 6", PRED_BITF_7BIT, [] { return bitfield(0, 6); }, false},
      {"BITF_GE_3BIT width 3", PRED_BITF_GE_3BIT, [] { return bitfield(0, 3); }, true},
      {"BITF_GE_3BIT width 2", PRED_BITF_GE_3BIT, [] { return bitfield(0, 2); }, false},
      {"BITF_GE_5BIT width 5", PRED_BITF_GE_5BIT, [] { return bitfield(0, 5); }, true},
      {"BITF_GE_5BIT width 4", PRED_BITF_GE_5BIT, [] { return bitfield(0, 4); }, false},
      // shifts and swaps into the operand itself
      {"USE_SWAPF x = x << 4 | x >> 4", PRED_USE_SWAPF, [] { return swap_of(4); }, true},
      {"USE_SWAPF x = x << 4 | x >> 3", PRED_USE_SWAPF, [] { return swap_of(3); }, false},
      {"BSF_SHIFT c <<= 1", PRED_BSF_SHIFT, [] { return binary(OP_ASSHL, var("_c", "uc"), con(1, "uc")); }, true},
      {"BSF_SHIFT i <<= 1", PRED_BSF_SHIFT, [] { return binary(OP_ASSHL, var("_i", "i"), con(1, "i")); }, false},
      {"BSF_SHIFT c <<= n", PRED_BSF_SHIFT, [] { return binary(OP_ASSHL, var("_c", "uc"), var("_n", "uc")); }, false},
      // pointers by their class word and size
      {"FAR_PTR a far pointer", PRED_FAR_PTR, [] { return typed(var("_p", "*uc"), pointer(PC_FAR, 3)); }, true},
      {"FAR_PTR a RAM pointer", PRED_FAR_PTR, [] { return typed(var("_p", "*uc"), pointer(PC_BANKED, 2)); }, false},
      {"SAMEPTRFLAGS same class", PRED_SAMEPTRFLAGS,
       [] { return conv(typed(var("_p", "*uc"), pointer(PC_BANKED, 2)), pointer(PC_BANKED, 2)); }, true},
      {"SAMEPTRFLAGS another class", PRED_SAMEPTRFLAGS,
       [] { return conv(typed(var("_p", "*uc"), pointer(PC_BANKED, 2)), pointer(PC_CONST, 2)); }, false},
      {"SAMENOTFTNPTR same class", PRED_SAMENOTFTNPTR,
       [] { return conv(typed(var("_p", "*uc"), pointer(PC_ACCESS, 1)), pointer(PC_ACCESS, 1)); }, true},
      {"SAMENOTFTNPTR another class", PRED_SAMENOTFTNPTR,
       [] { return conv(typed(var("_p", "*uc"), pointer(PC_ACCESS, 1)), pointer(PC_BANKED, 2)); }, false},
      {"RIGHT_ACCESS_8_PTR p = access pointer", PRED_RIGHT_ACCESS_8_PTR,
       [] { return binary(OP_ASSIGN, var("_p", "*uc"), typed(var("_q", "*uc"), pointer(PC_ACCESS, 1))); }, true},
      {"RIGHT_ACCESS_8_PTR p = banked pointer", PRED_RIGHT_ACCESS_8_PTR,
       [] { return binary(OP_ASSIGN, var("_p", "*uc"), typed(var("_q", "*uc"), pointer(PC_BANKED, 2))); }, false},
      {"RIGHT_CODE_8_PTR p = 1-byte const pointer", PRED_RIGHT_CODE_8_PTR,
       [] { return binary(OP_ASSIGN, var("_p", "*uc"), typed(var("_q", "*uc"), pointer(PC_CONST, 1))); }, true},
      {"RIGHT_CODE_8_PTR p = 2-byte const pointer", PRED_RIGHT_CODE_8_PTR,
       [] { return binary(OP_ASSIGN, var("_p", "*uc"), typed(var("_q", "*uc"), pointer(PC_CONST, 2))); }, false},
      {"PTRCONV pointer from a pointer of its size", PRED_PTRCONV,
       [] { return conv(typed(var("_p", "*uc"), pointer(PC_BANKED, 2)), pointer(PC_CONST | PC_BANKED, 2)); }, true},
      {"PTRCONV pointer from a smaller one", PRED_PTRCONV,
       [] { return conv(typed(var("_p", "*uc"), pointer(PC_ACCESS, 1)), pointer(PC_BANKED, 2)); }, false},
      {"NONPTR_TO_PTR (p)i", PRED_NONPTR_TO_PTR, [] { return conv(var("_i", "ui"), pointer(PC_BANKED, 2)); }, true},
      {"NONPTR_TO_PTR (p)q", PRED_NONPTR_TO_PTR,
       [] { return conv(typed(var("_q", "*uc"), pointer(PC_BANKED, 2)), pointer(PC_BANKED, 2)); }, false},
      {"PTR_TO_NONPTR (ui)p", PRED_PTR_TO_NONPTR, [] { return conv(typed(var("_p", "*uc"), pointer(PC_BANKED, 2)), "ui"); }, true},
      {"PTR_TO_NONPTR (uc)p", PRED_PTR_TO_NONPTR, [] { return conv(typed(var("_p", "*uc"), pointer(PC_BANKED, 2)), "uc"); }, false},
      {"LONG_TO_FARPTR (far p)l", PRED_LONG_TO_FARPTR, [] { return conv(var("_l", "ul"), pointer(PC_FAR, 3)); }, true},
      {"LONG_TO_FARPTR (const p)l", PRED_LONG_TO_FARPTR, [] { return conv(var("_l", "ul"), pointer(PC_CONST, 3)); }, false},
      {"R_NULL_PTR p = 0", PRED_R_NULL_PTR, [] { return binary(OP_ASSIGN, var("_p", "*uc"), con(0, "ui")); }, true},
      {"R_NULL_PTR p = q", PRED_R_NULL_PTR, [] { return binary(OP_ASSIGN, var("_p", "*uc"), var("_q", "*uc")); }, false},
      // the constants' bits
      {"MINUS_ONE a byte 255", PRED_MINUS_ONE, [] { return con(255, "uc"); }, true},
      {"MINUS_ONE a long 255", PRED_MINUS_ONE, [] { return con(255, "ul"); }, false},
      {"ONEBITCOMP a byte 0xFE", PRED_ONEBITCOMP, [] { return con(0xFE, "uc"); }, true},
      {"ONEBITCOMP a word 0xFE", PRED_ONEBITCOMP, [] { return con(0xFE, "ui"); }, false},
      {"ONEBIT_8 0x100", PRED_ONEBIT_8, [] { return con(0x100); }, true},
      {"ONEBIT_8 0x80", PRED_ONEBIT_8, [] { return con(0x80); }, false},
      {"ONEBIT_16 0x10000", PRED_ONEBIT_16, [] { return con(0x10000); }, true},
      {"ONEBIT_16 0x100", PRED_ONEBIT_16, [] { return con(0x100); }, false},
      {"POWER_OF_TWO 64", PRED_POWER_OF_TWO, [] { return con(64); }, true},
      {"POWER_OF_TWO 65", PRED_POWER_OF_TWO, [] { return con(65); }, false},
      {"ONE_LESS_POWER_OF_TWO 127", PRED_ONE_LESS_POWER_OF_TWO, [] { return con(127); }, true},
      {"ONE_LESS_POWER_OF_TWO 126", PRED_ONE_LESS_POWER_OF_TWO, [] { return con(126); }, false},
      {"SECONDBYTE 0x1200", PRED_SECONDBYTE, [] { return con(0x1200); }, true},
      {"SECONDBYTE 0x1201", PRED_SECONDBYTE, [] { return con(0x1201); }, false},
      {"NOLOOP a delay of 6", PRED_NOLOOP, [] { return delay_call(6); }, true},
      {"NOLOOP a delay of 7", PRED_NOLOOP, [] { return delay_call(7); }, false},
      {"ONELOOP a delay of 1792", PRED_ONELOOP, [] { return delay_call(1792); }, true},
      {"ONELOOP a delay of 1793", PRED_ONELOOP, [] { return delay_call(1793); }, false},
      {"ALWAYS", PRED_ALWAYS, [] { return var("_x", "i"); }, true},
      // operands
      {"SAME_SUBTREES x = x", PRED_SAME_SUBTREES, [] { return binary(OP_ASSIGN, var("_x", "i"), var("_x", "i")); }, true},
      {"SAME_SUBTREES x = y", PRED_SAME_SUBTREES, [] { return binary(OP_ASSIGN, var("_x", "i"), var("_y", "i")); }, false},
      {"NOT_REG_ON_LEFT x = 1", PRED_NOT_REG_ON_LEFT, [] { return binary(OP_ASSIGN, var("_x", "uc"), con(1, "uc")); }, true},
      {"NOT_REG_ON_LEFT r = 1", PRED_NOT_REG_ON_LEFT,
       [] { return binary(OP_ASSIGN, held("_r", "uc", REG_FSR2L), con(1, "uc")); }, false},
      {"HASBYTEREG a byte in fsr2l", PRED_HASBYTEREG, [] { return held("_r", "uc", REG_FSR2L); }, true},
      {"HASBYTEREG a byte in memory", PRED_HASBYTEREG, [] { return var("_c", "uc"); }, false},
      {"ISWREG _WREG", PRED_ISWREG, [] { return var("_WREG", "uc"); }, true},
      {"ISWREG another byte", PRED_ISWREG, [] { return var("_WREGS", "uc"); }, false},
      {"COMMON_HI_ID an SFR at 0xF81", PRED_COMMON_HI_ID, [] { return absolute("_PORTB", "uc", 0xF81); }, true},
      {"COMMON_HI_ID a byte at 0x20", PRED_COMMON_HI_ID, [] { return absolute("_a", "uc", 0x20); }, false},
      {"STARINC p + 2 (int pointer)", PRED_STARINC, [] { return binary(OP_ADD, var("_p", "*i"), con(2, "i")); }, true},
      {"STARINC p + 1 (int pointer)", PRED_STARINC, [] { return binary(OP_ADD, var("_p", "*i"), con(1, "i")); }, false},
      // structures
      {"STRUCTURE a 6-byte structure", PRED_STRUCTURE, [] { return typed(var("_s", "uc"), structure("S1", 6)); }, true},
      {"STRUCTURE a 4-byte structure", PRED_STRUCTURE, [] { return typed(var("_s", "uc"), structure("S2", 4)); }, false},
      {"SMALLSTRUCT a 4-byte structure", PRED_SMALLSTRUCT, [] { return typed(var("_s", "uc"), structure("S2", 4)); }, true},
      {"SMALLSTRUCT a 6-byte structure", PRED_SMALLSTRUCT, [] { return typed(var("_s", "uc"), structure("S1", 6)); }, false},
      {"SMALLSTRUCT a long", PRED_SMALLSTRUCT, [] { return var("_l", "l"); }, false},
      {"BYTESTRUCT a 1-byte structure", PRED_BYTESTRUCT, [] { return typed(var("_s", "uc"), structure("S3", 1)); }, true},
      {"BYTESTRUCT a byte", PRED_BYTESTRUCT, [] { return var("_c", "uc"); }, false},
      {"NEAR_STRUCTURE a near 6-byte structure", PRED_NEAR_STRUCTURE,
       [] { return typed(var("_s", "uc"), type_qualify(structure("S1", 6), Q_NEAR)); }, true},
      {"NEAR_STRUCTURE a 6-byte structure", PRED_NEAR_STRUCTURE, [] { return typed(var("_s", "uc"), structure("S1", 6)); }, false},
      {"PTR_TO_STRUCT a pointer to a structure", PRED_PTR_TO_STRUCT,
       [] { return typed(var("_p", "*uc"), type_derive(TK_POINTER, structure("S1", 6))); }, true},
      {"PTR_TO_STRUCT a pointer to a byte", PRED_PTR_TO_STRUCT, [] { return var("_p", "*uc"); }, false},
      // bit variables by their bank
      {"ISCOMBIT a bit in access RAM", PRED_ISCOMBIT, [] { return placed("_ab", "b"); }, true},
      {"ISCOMBIT a bit in bank 3", PRED_ISCOMBIT, [] { return placed("_b3", "b"); }, false},
      {"ISCOMBIT a byte in access RAM", PRED_ISCOMBIT, [] { return placed("_ac", "uc"); }, false},
      {"ISQBIT a bit in bank 3, erratum", PRED_ISQBIT, [] { return placed("_b3", "b", true); }, true},
      {"ISQBIT a bit in bank 15, erratum", PRED_ISQBIT, [] { return placed("_fb", "b", true); }, false},
      {"ISQBIT a bit in bank 3, no erratum", PRED_ISQBIT, [] { return placed("_b3", "b"); }, false},
      {"ISQBIT a byte in bank 3, erratum", PRED_ISQBIT, [] { return placed("_c3", "uc", true); }, false},
      {"ISBSR15BIT a bit in bank 15, erratum", PRED_ISBSR15BIT, [] { return placed("_fb", "b", true); }, true},
      {"ISBSR15BIT a bit in bank 3, erratum", PRED_ISBSR15BIT, [] { return placed("_b3", "b", true); }, false},
      {"ISBSR15BIT a bit in bank 15, no erratum", PRED_ISBSR15BIT, [] { return placed("_fb", "b"); }, false},
  };
  return table;
}

}  // namespace

TEST_F(PredicateMeaning, TableOfCases) {
  for (const meaning_case& c : cases()) {
    // The fixture's own call covers only the start of the body. Builders of earlier rows may have
    // left settings behind, for instance a tblptr_width of 4 or a symbol_bank function, so the
    // state is reset before each tree is built. It must come before c.tree(), or it would undo
    // what the builder sets.
    SetUp();
    // The builder runs while the arguments are evaluated, so its changes to pred_env are in place
    // before pred_eval starts. EXPECT is used and not ASSERT, so one wrong row is reported and the
    // remaining rows are still checked.
    EXPECT_EQ(pred_eval(c.predicate, c.tree()), c.holds) << c.what;
    // A right answer is not enough: building the tree and evaluating the predicate must not report
    // an error either. The count is compared with zero and not with its value before the row, so
    // the check depends on the count being zero when the row starts.
    EXPECT_EQ(msg_error_count(), 0u) << c.what;
  }
}

// Every predicate no pattern of pic18.md names has a case where it holds and
// one where it does not.
TEST_F(PredicateMeaning, EveryPredicateNoPatternNamesHasBothAnswers) {
  const md_table_set* t = &md_pic18::tables;
  // Three sets of predicate numbers: those the description uses in a pattern, those with a row
  // expected to hold, and those with a row expected to fail. As sets they ignore repeats, so a
  // predicate may have several rows of one kind, as WORDCONST has two failing ones.
  std::set<int> named, holds, fails;
  // Entry 0 of the pattern table is left out, and for each other pattern both predicate words are
  // collected. Clearing the negate bit makes a negated use count as naming the same predicate. A
  // word of 0 would only add the number 0, which the check below never asks about because it
  // starts at 1.
  for (uint32_t p = 1; p < t->n_patterns; p++)
    for (int w : {MDW_PRED1, MDW_PRED2}) named.insert((int)(t->patterns[p][w] & ~MD_PRED_NEGATE));
  // Sorts by the expected answer without evaluating anything: the row for FIFTEEN with 15 puts its
  // number into holds, the one with 16 puts it into fails. Whether the expectations are true is
  // left to TableOfCases, so the two tests are only meaningful together.
  for (const meaning_case& c : cases()) (c.holds ? holds : fails).insert(c.predicate);
  // No failing row can be written for this predicate, so its number is entered by hand; otherwise
  // the check for a failing case would complain whenever no pattern names it. Any other predicate
  // added here would escape that check, so this is only for one that cannot fail.
  fails.insert(PRED_ALWAYS);   // holds on every tree
  // Predicates are numbered from 1 up to and including MD_PRED_COUNT, hence the <=. The same
  // number indexes md_preds for the message, so that array needs an entry at MD_PRED_COUNT as
  // well.
  for (int p = 1; p <= MD_PRED_COUNT; p++) {
    // Rows for predicates that patterns do name are allowed but not demanded. When a change to the
    // description drops the last use of a predicate, it is no longer skipped here and the test
    // fails until the table has both kinds of row for it.
    if (named.count(p)) continue;
    // The two checks are separate and do not stop the loop, so a predicate without any row is
    // reported twice, once for each missing answer, and a single run lists all the gaps.
    EXPECT_TRUE(holds.count(p)) << md_preds[p].name << ": no case where it holds";
    EXPECT_TRUE(fails.count(p)) << md_preds[p].name << ": no case where it does not hold";
  }
}
