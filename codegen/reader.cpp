// The intermediate-code reader: the character reader (which unscrambles
// library modules), tokens and position lines, the expression reader, the
// record dispatcher of a module and the loop over the input files.
#include "coriant.h"

#include <cctype>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <initializer_list>

#include "hash.h"
#include "msg.h"
#include "msg_numbers.h"
#include "os.h"
#include "registry.h"
#include "regs.h"
#include "scramble.h"
#include "xalloc.h"

reader_state rd;

namespace {
hash_table* names = nullptr;    // interned file names
// The position new nodes are stamped with, as the reader reaches it: a scope for the whole run, so
// nodes made outside every step of their own carry the reader's last position.
tree_position_scope reading;

// Zero bytes separate tokens like blanks, so no token is empty.
bool is_space(int c) { return c == 0 || c == ' ' || c == '\t' || c == '\n' || c == '\v' || c == '\f'; }

void set_position(const char* file, int32_t line) {
  rd.file = file;
  rd.line = line;
  reading.set(file, line);
  msg_set_position(rd.file, &rd.line, nullptr, nullptr);
}
}  // namespace

static const char* intern_name(const char* name) {
  if (!names) names = hash_new(101, hash_string_key, hash_strcmp_key);
  const char* found = static_cast<const char*>(hash_lookup(names, name));
  if (found) return found;
  char* copy = xstrdup(name);
  hash_insert(names, copy, copy);
  return copy;
}

// ---- characters ------------------------------------------------------------------

// The next byte, unscrambled, without carriage returns; EOF at the end of
// the source or of its budget.
static int raw_byte(input_source* s) {
  if (s->budget == 0) return EOF;
  int c = s->file ? getc(s->file) : (s->pos < s->length ? s->text[s->pos++] : EOF);
  if (c == EOF) return EOF;
  if (s->budget > 0) s->budget--;
  if (s->is_descrambling) c = pcode_scramble_byte((uint8_t)c, &s->counter);
  if (c == 0) msg_report(MSG_NUL_IN_INPUT);   // no text of ours holds one: a damaged input (fatal)
  return c;
}

static int get_char(input_source* s) {
  if (s->pushback >= 0) {
    int c = s->pushback;
    s->pushback = -1;
    return c;
  }
  int c;
  do c = raw_byte(s);
  while (c == '\r');
  return c;
}

static void unget_char(input_source* s, int c) {
  if (c != EOF) s->pushback = c;
}

static char* read_rest_of_line(input_source* src) {
  char buf[1537];
  int n = 0, c = get_char(src);
  if (c == ' ') c = get_char(src);
  for (; c != EOF && c != '\n'; c = get_char(src))
    if (n < 1536) buf[n++] = (char)c;
  buf[n] = 0;
  return xstrdup(buf);
}

// ---- tokens ------------------------------------------------------------------

// A file named in a library module's position line is taken from the
// installation's source folder when it is there.
static const char* resolve_file(input_source* src, const char* name) {
  if (!src->is_library) return intern_name(name);
  char* path = reg_install_path(DIR_SOURCES, name);
  const char* result = intern_name(path && os_file_exists(path) ? path : name);
  free(path);
  return result;
}

// A position line: the double quote was read. "%d" then " %s" with the file.
static void read_position(input_source* src) {
  int32_t line = 0;
  int c = get_char(src);
  for (; c >= '0' && c <= '9'; c = get_char(src)) line = (int32_t)((uint32_t)line * 10 + (uint32_t)(c - '0'));
  char name[TOKEN_MAX + 1];
  int n = 0;
  if (c == ' ') {
    while (c == ' ') c = get_char(src);
    for (; c != EOF && (c == ' ' || !is_space(c)); c = get_char(src))
      if (n < TOKEN_MAX) name[n++] = (char)c;
    while (n > 0 && name[n - 1] == ' ') n--;
  }
  unget_char(src, c);
  name[n] = 0;
  const char* file = rd.file;
  if (n > 0 && strncmp(name, rd.file, 255) != 0) file = resolve_file(src, name);
  set_position(file, line);
}

static const char* scan_token(input_source* src, char* buf) {
  for (;;) {
    int c = get_char(src);
    while (c != EOF && is_space(c)) c = get_char(src);
    if (c == EOF) return nullptr;
    if (c == '"') {
      read_position(src);
      continue;
    }
    int n = 0;
    buf[n++] = (char)c;
    while (n < TOKEN_MAX) {
      c = get_char(src);
      if (c == EOF || is_space(c)) {
        unget_char(src, c);
        break;
      }
      buf[n++] = (char)c;
    }
    buf[n] = 0;
    return buf;
  }
}

const char* next_token(input_source* src) {
  if (src->has_peek) {
    src->has_peek = false;
    memcpy(src->token, src->peek, sizeof src->token);
    return src->token;
  }
  return scan_token(src, src->token);
}

const char* peek_token(input_source* src) {
  if (!src->has_peek) src->has_peek = scan_token(src, src->peek) != nullptr;
  return src->has_peek ? src->peek : nullptr;
}

bool expect_close(input_source* src) {
  const char* t = next_token(src);
  if (t && strcmp(t, "]") == 0) return true;
  msg_report(MSG_BAD_CODE);
  return false;
}

// ---- expressions ------------------------------------------------------------------

static bool is_number_token(const char* t) {
  return isdigit((unsigned char)t[0]) || (t[0] == '-' && isdigit((unsigned char)t[1]));
}

static node* number_leaf(const char* t) {
  char* end = nullptr;
  long long v = strtoll(t, &end, 10);
  uint32_t flags = 0;
  for (; *end; end++) flags |= isupper((unsigned char)*end) ? qualifier_flag(*end) : 0;
  node* n = node_new(OP_CONST);
  n->value = (int32_t)(uint32_t)(unsigned long long)v;
  n->type = type_qualify(base.v, flags);
  return n;
}

static node* leaf_from_token(const char* t) {
  if (is_number_token(t)) return number_leaf(t);
  if (t[0] == '.' && t[1] && t[1] != '.') {
    node* n = node_new(OP_FCONST);
    n->fvalue = strtod(t + 1, nullptr);
    n->type = base.d;
    return n;
  }
  if (t[0] == '_' || isalpha((unsigned char)t[0])) {
    node* n = node_new(OP_ID);
    n->sym = sym_find_or_make(t);
    n->type = n->sym->type;
    return n;
  }
  if (t[0] == '`' || t[0] == '\'') {
    node* n = type_node(type_parse(t + 1));
    if (t[0] == '\'' && n) n->marks |= NM_CAST;   // the type of a cast
    return n;
  }
  return nullptr;
}

static void note_label(node* n, bool is_string) {
  if (!n || n->op != OP_CONST) return;
  n->value += is_string ? rd.string_base : rd.label_base;
  int32_t& top = is_string ? rd.max_string : rd.max_label;
  if (n->value > top) top = n->value;
}

// The default label at the end of a switch's case list.
static void relocate_default(node* sw) {
  node* r = sw->right;
  while (r && r->op == OP_COMMA) r = r->right;
  note_label(r, false);
}

// The type of a freshly read operator node, from its children.
static void node_set_type(node* n) {
  switch (n->op) {
    case OP_CONV:
      n->type = n->right ? n->right->type : base.v;
      if (n->right) n->marks |= n->right->marks & NM_CAST;
      return;
    case OP_ADDR: n->type = type_derive(TK_POINTER, n->left->type); return;
    case OP_DEREF: {
      cg_type* t = type_strip(n->left->type);
      n->type = t && (t->kind == TK_POINTER || t->kind == TK_ARRAY) ? t->sub : base.v;
      return;
    }
    case OP_SIZEOF:
    case OP_BITTYPE: n->type = base.ux; return;
    default: break;
  }
  if (op_flags(n->op) & OPF_TRUTH)
    n->type = base.b;
  else
    n->type = n->left ? n->left->type : base.v;
}

static node* read_operands(input_source* src, node* n) {
  switch (n->op) {
    case OP_LABEL:
    case OP_LABEL_END:
    case OP_GOTO:
    case OP_GOTO_END:
    case OP_STRING:
      n->left = read_expression(src);
      note_label(n->left, n->op == OP_STRING);
      break;
    case OP_CASE:
      n->left = read_expression(src);
      n->right = read_expression(src);
      note_label(n->right, false);
      break;
    default:
      if (!op_is_leaf(n->op)) n->left = read_expression(src);
      if (op_is_binary(n->op)) n->right = read_expression(src);
      if (n->op == OP_SWITCH) {
        relocate_default(n);
        n->switch_value = (int16_t)rd.switch_kind;   // the kind the last switch pragma chose
      }
  }
  bool missing = (!op_is_leaf(n->op) && !n->left) || (op_is_binary(n->op) && !n->right);
  if (missing) {
    msg_report(MSG_BAD_CODE);
    tree_free(n);
    return nullptr;
  }
  node_set_type(n);
  n->height = tree_height(n);
  return n;
}

// An operator token that is itself a record: declarations are read and the
// expression goes on; anything else cannot stand in an expression.
static bool read_inner_record(input_source* src, int op) {
  switch (op) {
    case OP_REC_V: declare_variable(src); return true;
    case OP_REC_S: declare_struct(src, false); return true;
    case OP_REC_U: declare_struct(src, true); return true;
    case OP_REC_C: declare_enum(src); return true;
    default: msg_report(MSG_EXPRESSION_ERROR); return false;
  }
}

static node* read_expression_inner(input_source* src) {
  for (;;) {
    const char* t = next_token(src);
    if (!t) return nullptr;
    if (src->rewrite_source && (t[0] == 'L' || t[0] == 'R' || t[0] == 'N' || t[0] == 'J'))
      return rewrite_path(src->rewrite_source, t);
    node* leaf = leaf_from_token(t);
    if (leaf) return leaf;
    int op = op_lookup(t);
    if (op < 0) {
      msg_report(MSG_BAD_OP, t);
      return node_new(OP_LIST_END);
    }
    if (op == OP_ASM) {
      char* text = read_rest_of_line(src);
      if (text[0] == ';') {
        free(rd.pending_comment);
        rd.pending_comment = opt.is_feature_run ? (free(text), nullptr) : text;
        continue;
      }
      node* n = node_new(OP_ASM);
      n->text = text;
      return n;
    }
    if (op_is_record(op)) {
      read_inner_record(src, op);
      continue;
    }
    node* n = node_new(op);
    if (rd.pending_comment) {
      n->source_text = rd.pending_comment;
      rd.pending_comment = nullptr;
    }
    return read_operands(src, n);
  }
}

// ---- float values, which make the float routines wanted -------------------------------------

// A float value: a float type, or a function returning one (a call's node
// carries the function's type until it is lowered).
static bool is_float_valued(cg_type* t) {
  t = type_strip(t);
  if (t && t->kind == TK_FUNCTION) t = type_strip(t->sub);
  return type_arith(t) == AK_FLOAT;
}

// Whether a float lies anywhere within the type: through pointers, arrays,
// function results and members. A record met again on the way (a list's
// link) adds nothing; records nested deeper than the limit count as holding one.
static bool mentions_float(cg_type* t, cg_struct** seen, int depth) {
  t = type_strip(t);
  if (!t) return false;
  if (depth >= 16) return true;
  if (t->kind == TK_POINTER || t->kind == TK_ARRAY || t->kind == TK_FUNCTION) return mentions_float(t->sub, seen, depth + 1);
  if (t->kind != TK_STRUCT) return type_arith(t) == AK_FLOAT;
  for (int i = 0; i < depth; i++)
    if (seen[i] == t->st) return false;
  seen[depth] = t->st;
  for (uint32_t i = 0; t->st && i < vec_size(t->st->members); i++)
    if (mentions_float(static_cast<cg_symbol*>(vec_get(t->st->members, i))->type, seen, depth + 1)) return true;
  return false;
}

static cg_type* read_value_type(node* n);

// What a pointer value as read points to: an address's operand, a pointer
// stepped by an offset, a cast's target type.
static cg_type* read_pointee(node* n) {
  if (n->op == OP_ADDR && n->left) return read_value_type(n->left);
  if ((n->op == OP_ADD || n->op == OP_SUB) && n->left && n->right) {
    cg_type* t = type_strip(n->left->type);
    if (t && (t->kind == TK_POINTER || t->kind == TK_ARRAY || n->left->op == OP_ADDR)) return read_pointee(n->left);
    return read_pointee(n->right);
  }
  cg_type* t = type_strip(read_value_type(n));
  return t && (t->kind == TK_POINTER || t->kind == TK_ARRAY) ? t->sub : nullptr;
}

// The type of the value a node as read stands for, where its read type is
// not that yet: a member's (a member node has its record's type until it
// is lowered), a call's result, what a pointer so found points to.
static cg_type* read_value_type(node* n) {
  cg_type* t = nullptr;
  switch (n->op) {
    case OP_MEMBER: {   // an element of an array of records reads as the array
      t = n->left && n->right ? type_strip(read_value_type(n->left)) : nullptr;
      while (t && t->kind == TK_ARRAY) t = type_strip(t->sub);
      cg_symbol* m = t ? find_member(t, n->right) : nullptr;
      return m ? m->type : nullptr;
    }
    case OP_DEREF: return n->left ? read_pointee(n->left) : nullptr;
    case OP_CALL:
      t = n->left ? type_strip(read_value_type(n->left)) : nullptr;
      if (t && t->kind == TK_POINTER) t = type_strip(t->sub);
      return t && t->kind == TK_FUNCTION ? t->sub : n->type;
    default: return n->type;
  }
}

// A member whose type holds a float anywhere, or one that cannot be found
// yet, counts as a float value: its record's type stands in its node.
static bool is_float_member(node* n) {
  if (n->op != OP_MEMBER || n->left->op == OP_TYPE) return false;
  cg_type* t = read_value_type(n);
  cg_struct* seen[16];
  return !t || mentions_float(t, seen, 0);
}

node* read_expression(input_source* src) {
  if (++rd.expr_depth > EXPRESSION_DEPTH_MAX) msg_report(MSG_EXPRESSION_ERROR);
  node* n = read_expression_inner(src);
  rd.expr_depth--;
  if (n && !rd.has_float && (n->op == OP_FCONST || is_float_valued(n->type) || is_float_member(n)))
    rd.has_float = true;
  return n;
}

// ---- records of a module ------------------------------------------------------------------

static void open_body() {
  cg_symbol* f = rd.current_function;
  cg_func* fn = xnew<cg_func>();
  *fn = cg_func{};
  fn->stmts = vec_new();
  fn->as_read = vec_new();
  fn->sym = f;
  fn->used = bs_new();
  fn->clobbered = bs_new();
  fn->level_bits = (uint16_t)rd.level_mask;
  f->func = fn;
  f->flags |= SF_HAS_BODY;
  rd.body = fn;
  new_func(fn);
}

static void reset_function_state() {
  rd.level_mask = 1;
  bs_assign(rd.allowed_regs, reg_set(REG_ALLREG));
  bs_assign(rd.allowed_saved, reg_set(REG_ALLREG));
}

static void finish_function() {
  if (rd.body) {
    rd.body->sym->end_line = rd.line;
    vec_push(rd.functions, rd.body);
    layout_parameters(rd.body->sym);
    func_pack_as_read(rd.body);   // until the analysis lowers it
  }
  rd.body = nullptr;
  rd.current_function = nullptr;
  reset_function_state();
}

// Marks the variables a statement reads as written: every name but the
// target of a plain store. A variable the program reads is used, even where
// its known value later replaces every read.
static void mark_reads(node* n, int depth) {
  for (; n && depth < 10000; depth++) {
    if (n->op == OP_ID) {
      if (n->sym) n->sym->decl_flags |= DF_READ;
      return;
    }
    for (uint32_t i = 0; i < vec_size(n->operands); i++) mark_reads(static_cast<node*>(vec_get(n->operands, i)), depth + 1);
    if (!(n->op == OP_ASSIGN && n->left && n->left->op == OP_ID)) mark_reads(n->left, depth + 1);
    n = n->right;
  }
}

static void read_statement(input_source* src) {
  node* e = read_expression(src);
  mark_reads(e, 0);
  if (!e) {
    msg_report(MSG_BAD_CODE);
    return;
  }
  if (!rd.body && rd.current_function) open_body();
  if (!rd.body) {
    msg_report(MSG_BAD_CODE);
    tree_free(e);
  } else {
    vec_push(rd.body->as_read, e);
  }
  expect_close(src);
}

// "[;": an assembly line, or a source echo.
static void read_asm_record(input_source* src) {
  char* text = read_rest_of_line(src);
  if (text[0] == ';') {
    if (!opt.is_feature_run && !rd.body) fprintf(rd.out, "%s\n", text);
    if (!opt.is_feature_run && rd.body) {
      free(rd.pending_comment);
      rd.pending_comment = text;
      opt.is_source_comments = true;
      return;
    }
    free(text);
    return;
  }
  if (rd.body) {
    node* n = node_new(OP_ASM);
    n->text = text;
    vec_push(rd.body->as_read, n);
    return;
  }
  if (!opt.is_feature_run) fprintf(rd.out, "%s\n", text);
  free(text);
}

static void close_scope() {
  if (rd.depth == 0) {
    msg_report(MSG_BAD_CODE);
    return;
  }
  rd.depth--;
  sym_depth = rd.depth;
  decls_close_scope(rd.depth);
  if (rd.depth == 0) finish_function();
}

static void read_record(input_source* src, const char* t) {
  switch (op_lookup(t)) {
    case OP_ASM: read_asm_record(src); break;
    case OP_REC_A: read_string_literal(src); break;
    case OP_REC_C: declare_enum(src); break;
    case OP_REC_N: name_members(src); break;
    case OP_REC_S: declare_struct(src, false); break;
    case OP_REC_U: declare_struct(src, true); break;
    case OP_REC_V: declare_variable(src); break;
    case OP_REC_E: read_statement(src); break;
    case OP_REC_F:
      if (!rd.body && rd.current_function) open_body();
      expect_close(src);
      break;
    case OP_REC_I: read_initialiser(src); break;
    case OP_REC_P: read_pragmas(src); break;
    case OP_LBRACE:
      rd.depth++;
      sym_depth = rd.depth;
      sym_depth_line = rd.line;
      break;
    case OP_RBRACE: close_scope(); break;
    default: msg_report(MSG_BAD_CODE); break;
  }
}

// The first line: "Version %d.%d ..."; major 3, minor 2 or more.
static void check_version(input_source* src) {
  char line[81];
  int n = 0, c;
  while ((c = raw_byte(src)) != EOF && c != '\n')
    if (n < 80) line[n++] = (char)c;
  line[n] = 0;
  int major = 0, minor = 0;
  if (sscanf(line, "Version %d.%d", &major, &minor) != 2 || major != VERSION_MAJOR || minor < VERSION_MINOR)
    msg_report(MSG_BAD_VERSION, VERSION_MAJOR, VERSION_MINOR);
  if (src->is_scrambled) src->is_descrambling = true;
}

void read_records(input_source* src) {
  for (const char* t; (t = next_token(src));) read_record(src, t);
}

void read_module(input_source* src) {
  rd.in_library = src->is_library;
  check_version(src);
  reset_function_state();
  rd.switch_kind = 0;   // a switch pragma holds to the end of its module
  rd.depth = 0;
  sym_depth = 0;
  rd.current_function = nullptr;
  rd.body = nullptr;
  for (const char* t; (t = next_token(src));) read_record(src, t);
  if (rd.depth != 0 || rd.body) {
    // The module ended inside a function body: it was cut short.
    msg_report(MSG_BAD_CODE);
    while (rd.depth > 0) close_scope();
    finish_function();
  }
  settle_wide_fields(nullptr);   // a structure whose member names never came
  decls_end_module();
  rd.module++;
  rd.in_library = false;
}

void reader_init(FILE* out) {
  rd.out = out;
  if (!rd.functions) {
    rd.libraries = vec_new();
    rd.variables = vec_new();
    rd.literals = vec_new();
    rd.shared_literals = vec_new();
    rd.functions = vec_new();
    rd.printf_users = vec_new();
    for (vec*& v : rd.classes) v = vec_new();
    rd.allowed_regs = bs_new();
    rd.allowed_saved = bs_new();
  }
  set_position(intern_name(""), 0);
}

static bool is_library_path(const char* path) {
  size_t n = strlen(path);
  return n >= 4 && os_stricmp(path + n - 4, ".lpp") == 0;
}

// A folder opens, but holds no intermediate code: it cannot be opened as
// input, for the reason the system gives ("Is a directory").
bool input_readable(const char* path) {
  if (os_is_directory(path)) {
    errno = EISDIR;
    return false;
  }
  FILE* f = fopen(path, "r");
  if (f) fclose(f);
  return f != nullptr;
}

static void read_file(const char* path) {
  FILE* f = nullptr;
  if (os_is_directory(path)) errno = EISDIR;
  else f = fopen(path, "r");
  if (!f) {
    msg_report(MSG_CANT_OPEN_INPUT, "intermediate", path);
    return;
  }
  input_source src;
  src.file = f;
  set_position(intern_name(path), 0);
  read_module(&src);
  fclose(f);
  rd.string_base = rd.max_string;
  rd.label_base = rd.max_label;
}

void read_all_input(char** paths, int count) {
  for (int i = 0; i < count; i++)
    if (is_library_path(paths[i]))
      vec_push(rd.libraries, paths[i]);
    else
      read_file(paths[i]);
  if (count == 0) {
    input_source src;
    src.file = stdin;
    read_module(&src);
    rd.string_base = rd.max_string;
    rd.label_base = rd.max_label;
  }
  pcode_scan_libraries(rd.libraries);
  reader_finish();
  node_pool_trim();   // every function read is packed: the largest one's slabs go
}

void reader_finish() {
  share_string_tails();
  sort_data_classes();
}

// Forgets every function, variable and literal read so far; their trees go
// back to the node pool. Symbols and types are the symbol table's to reset.
static void free_trees(vec* v) {
  for (uint32_t i = 0; v && i < vec_size(v); i++) tree_free(static_cast<node*>(vec_get(v, i)));
  if (v) vec_free(v);
}

static void free_function(cg_func* f) {
  free_trees(f->as_read);
  trees_pack_free(f->as_read_packed);
  free_trees(f->stmts);
  trees_pack_free(f->stmts_packed);
  if (f->fetched_pointers) vec_free(f->fetched_pointers);
  bs_free(f->used);
  bs_free(f->clobbered);
  kb_free_blocks(&f->kb);
  free(f->comment);
  free(f);
}

void reader_reset() {
  forget_sized_initialisers();
  for (uint32_t i = 0; rd.functions && i < vec_size(rd.functions); i++)
    free_function(static_cast<cg_func*>(vec_get(rd.functions, i)));
  if (rd.body && (!rd.functions || vec_find(rd.functions, rd.body) < 0)) free_function(rd.body);
  for (uint32_t i = 0; rd.variables && i < vec_size(rd.variables); i++) {
    cg_symbol* s = static_cast<cg_symbol*>(vec_get(rd.variables, i));
    free_trees(s->init_items);
    s->init_items = nullptr;
    for (uint32_t k = 0; s->init_layout && k < vec_size(s->init_layout); k++) free(vec_get(s->init_layout, k));
    if (s->init_layout) vec_free(s->init_layout);
    s->init_layout = nullptr;
  }
  for (vec* v : {rd.literals, rd.shared_literals})
    for (uint32_t i = 0; v && i < vec_size(v); i++) {
      string_literal* l = static_cast<string_literal*>(vec_get(v, i));
      free(l->bytes);
      free(l);
    }
  for (int i = 0; i < rd.n_renames; i++) {
    free(rd.renames[i].old_name);
    free(rd.renames[i].new_name);
  }
  free(rd.pending_comment);
  vec* lists[] = {rd.libraries, rd.variables, rd.literals, rd.shared_literals, rd.functions, rd.printf_users,
                  rd.classes[0], rd.classes[1], rd.classes[2], rd.classes[3]};
  bitset* allowed = rd.allowed_regs;
  bitset* saved = rd.allowed_saved;
  for (vec* v : lists)
    if (v) vec_clear(v);
  reader_state fresh;
  fresh.libraries = rd.libraries;
  fresh.variables = rd.variables;
  fresh.literals = rd.literals;
  fresh.shared_literals = rd.shared_literals;
  fresh.functions = rd.functions;
  fresh.printf_users = rd.printf_users;
  for (int i = 0; i < DC_COUNT; i++) fresh.classes[i] = rd.classes[i];
  fresh.allowed_regs = allowed;
  fresh.allowed_saved = saved;
  rd = fresh;
}
