// The SDB reader: the code generator's debug file of one module, read into
// the scope tree. The first line "[p <mode words> ]" chooses the machine
// (once per run); the rest is whitespace-separated words:
//
//   "n [file]            position record: line n, maybe of a new source file
//   [d name value ]      define
//   [e tag name [`type] member value ... ]            enum
//   [s|[u tag name size {`type [count] name size offset [:a:b]} ]   structure, union
//   [v name `type count class size [location] ]       variable or typedef
//   { ... } [n [n [n [n]]]]                            block, then its block numbers
//
// A function's [v is followed by its body block; the numbers after a block
// are its block numbers (the first one after a function body is also the
// function's size). Blocks deeper than MAX_NESTING are refused (1642), so no
// input can exhaust the reader's stack.
#include <cctype>
#include <cstdlib>
#include <cstring>

#include "msg.h"
#include "msg_numbers.h"
#include "os.h"
#include "vantrel.h"
#include "xalloc.h"

namespace {

constexpr int MAX_NESTING = 200;
constexpr size_t FIRST_LINE_SIZE = 1024;
constexpr size_t FILE_NAME_SIZE = 2047;

std::unordered_map<std::string, std::string> defines;   // [d records: first value of a name kept
unsigned char* sdb_bytes = nullptr;    // the file being read (freed when the next one is read)
char* sdb_path = nullptr;              // its name

// The reader of one file.
struct sdb_state {
  const char* path = "";               // the .sdb name (for messages)
  const uint8_t* data = nullptr;
  size_t size = 0;
  size_t pos = 0;
  uint32_t line = 1, column = 1;       // of the next character
  std::string word;                    // the current word
  uint32_t word_line = 0, word_column = 0;
  bool pushed_back = false;            // the current word is read again
  scope_node* current = nullptr;       // the scope records go to
  uint32_t cur_line = 0;               // the current source line
  std::string cur_file;                // the current source file
  int depth = 0;                       // blocks open
};

void advance(sdb_state* s) {
  if (s->data[s->pos++] == '\n') {
    s->line++;
    s->column = 1;
  } else {
    s->column++;
  }
}

bool is_space(uint8_t c) { return c == ' ' || c == '\t' || c == '\r' || c == '\n' || c == '\f' || c == '\v'; }

// The next word; false at the end of the file.
bool next_word(sdb_state* s) {
  if (s->pushed_back) {
    s->pushed_back = false;
    return true;
  }
  while (s->pos < s->size && is_space(s->data[s->pos])) advance(s);
  if (s->pos >= s->size) return false;
  s->word_line = s->line;
  s->word_column = s->column;
  size_t start = s->pos;
  while (s->pos < s->size && !is_space(s->data[s->pos])) advance(s);
  s->word.assign(reinterpret_cast<const char*>(s->data + start), s->pos - start);
  return true;
}

// The rest of the current line after blanks, at most FILE_NAME_SIZE characters.
std::string rest_of_line(sdb_state* s) {
  while (s->pos < s->size && (s->data[s->pos] == ' ' || s->data[s->pos] == '\t')) advance(s);
  size_t start = s->pos;
  while (s->pos < s->size && s->data[s->pos] != '\n') advance(s);
  size_t end = s->pos;
  while (end > start && is_space(s->data[end - 1])) end--;
  if (end - start > FILE_NAME_SIZE) end = start + FILE_NAME_SIZE;
  return std::string(reinterpret_cast<const char*>(s->data + start), end - start);
}

[[noreturn]] void syntax_error(sdb_state* s) {
  msg_report(MSG_SDB_SYNTAX, s->word.c_str(), s->path, s->word_line, s->word_column);
  msg_exit(1);
}

// The next word, which must be there.
const std::string& need_word(sdb_state* s) {
  if (!next_word(s)) {
    msg_report(MSG_SDB_MISSING, ']', s->path, s->line, s->column);
    msg_exit(1);
  }
  return s->word;
}

void need_close(sdb_state* s) {
  if (need_word(s) != "]") {
    msg_report(MSG_SDB_MISSING, ']', s->path, s->word_line, s->word_column);
    msg_exit(1);
  }
}

bool is_number(const std::string& w) { return !w.empty() && (isdigit(static_cast<unsigned char>(w[0])) || w[0] == '-'); }
int32_t number_of(const std::string& w) { return static_cast<int32_t>(strtol(w.c_str(), nullptr, 10)); }
// A count word: digits, with a final 'a' for an array.
bool is_count(const std::string& w) {
  if (w.empty() || !isdigit(static_cast<unsigned char>(w[0]))) return false;
  for (size_t i = 0; i < w.size(); i++)
    if (!isdigit(static_cast<unsigned char>(w[i])) && !(i + 1 == w.size() && w[i] == 'a')) return false;
  return true;
}

// ---- type strings ------------------------------------------------------------------

type_chain* append(type_chain* c, const type_elem& e) {
  c = type_chain_grow(c);
  c->elems[c->count++] = e;
  return c;
}

type_elem elem(uint8_t kind, const char* text, uint32_t value) {
  type_elem e;
  e.kind = kind;
  snprintf(e.text, sizeof e.text, "%s", text);
  e.value = value;
  return e;
}

// A tag met before its record: an empty enum ('E...') or structure in the current scope.
scope_node* new_tag(sdb_state* s, const char* name) {
  scope_node* n = scope_new(name, name[0] == 'E' ? SK_ENUM : SK_STRUCT, s->cur_line);
  scope_add(s->current, n);
  return n;
}

type_chain* tag_chain(scope_node* n) {
  type_elem e = elem(n->kind == SK_ENUM ? TK_ENUM : TK_STRUCT, n->name, 0);
  e.node = n;
  return append(nullptr, e);
}

// The base named at the end of a type string: a tag, a typedef or a basic type.
bool is_type_node(const scope_node* n) { return n->kind == SK_TYPEDEF || n->kind == SK_STRUCT || n->kind == SK_ENUM; }

// A type word names a type, never a variable: when the nearest node of the
// name is a variable (a static `_d` beside the basic type `d`), the nearest
// type node of the name (or of the name with '_' in front) outwards is taken.
scope_node* type_node(scope_node* scope, const char* name) {
  scope_node* n = scope_lookup(name, scope, static_cast<uint32_t>(scope->children.size()));
  if (!n || is_type_node(n)) return n;
  std::string under = std::string("_") + name;
  for (; scope; scope = scope->parent)
    for (const std::string_view key : {std::string_view(name), std::string_view(under)}) {
      auto it = scope->index.find(key);
      if (it == scope->index.end()) continue;
      if (is_type_node(it->second.second)) return it->second.second;
      if (is_type_node(it->second.first)) return it->second.first;
    }
  return n;
}

type_chain* base_type(sdb_state* s, const char* name) {
  scope_node* n = type_node(s->current, name);
  if (n && (n->kind == SK_STRUCT || n->kind == SK_ENUM)) return tag_chain(n);
  if (n && n->kind == SK_TYPEDEF) return type_chain_copy(n->type);
  if (!n && isupper(static_cast<unsigned char>(name[0]))) return tag_chain(new_tag(s, name));
  return nullptr;
}

// The derivations in front of the base are applied from the innermost (the
// last one written) outwards; a run of qualifier letters makes one element.
type_chain* apply_derivations(type_chain* c, const std::vector<type_elem>& derivs) {
  for (size_t i = derivs.size(); i-- > 0;) {
    const type_elem& d = derivs[i];
    if (d.kind != TK_QUALIFIER) {
      c = append(c, d);
      continue;
    }
    if (!c->count || c->elems[c->count - 1].kind != TK_QUALIFIER) c = append(c, elem(TK_QUALIFIER, "", 0));
    type_elem& q = c->elems[c->count - 1];
    uint32_t bits = qualifier_bits(d.text[0]);
    if (!bits) fprintf(stderr, "Unknown qualifier %c\n", d.text[0]);
    q.value |= bits;
    size_t n = strlen(q.text);
    if (n + 1 >= sizeof q.text) continue;             // at most 15 letters are kept
    memmove(q.text + 1, q.text, n + 1);
    q.text[0] = d.text[0];
  }
  return c;
}

// type_string = '`'? { '(' | '*' | "*." letter | '[' digits [']'] | QUALIFIER } name
type_chain* parse_type(sdb_state* s, const char* text) {
  const char* p = text[0] == '`' ? text + 1 : text;
  std::vector<type_elem> derivs;
  for (;;) {
    if (*p == '(') {
      derivs.push_back(elem(TK_FUNCTION, "(", 0));
      p++;
    } else if (*p == '*' && p[1] == '.' && p[2]) {
      char t[4] = {'*', '.', p[2], 0};
      derivs.push_back(elem(TK_POINTER, t, '.'));
      p += 3;
    } else if (*p == '*') {
      derivs.push_back(elem(TK_POINTER, "*", 0));
      p++;
    } else if (*p == '[') {
      uint64_t n = 0;
      for (p++; isdigit(static_cast<unsigned char>(*p)); p++) {
        n = n * 10 + static_cast<uint64_t>(*p - '0');
        if (n > 0xFFFFFFFFu) n = 0xFFFFFFFFu;
      }
      if (*p == ']') p++;
      char t[16];
      snprintf(t, sizeof t, "[%lu]", static_cast<unsigned long>(n));
      derivs.push_back(elem(TK_ARRAY, t, static_cast<uint32_t>(n)));
    } else if (isupper(static_cast<unsigned char>(*p)) && !isdigit(static_cast<unsigned char>(p[1]))) {
      char t[2] = {*p++, 0};
      derivs.push_back(elem(TK_QUALIFIER, t, 0));
    } else if (*p == '_' || islower(static_cast<unsigned char>(*p)) || isupper(static_cast<unsigned char>(*p))) {
      type_chain* base = base_type(s, p);
      return base ? apply_derivations(base, derivs) : nullptr;
    } else {
      fprintf(stderr, "Encountered type string %s\n", text);
      return nullptr;
    }
  }
}

void free_chain(type_chain* c) {
  if (!c) return;
  free(c->elems);
  free(c);
}

// A count word "<n>a" makes the type an array of n.
type_chain* apply_count(type_chain* c, const std::string& count) {
  if (!c || count.empty() || count.back() != 'a') return c;
  uint32_t n = static_cast<uint32_t>(strtoul(count.c_str(), nullptr, 10));
  char t[16];
  snprintf(t, sizeof t, "[%lu]", static_cast<unsigned long>(n));
  return append(c, elem(TK_ARRAY, t, n));
}

uint32_t base_size(const type_chain* c) {
  if (!c || !c->count) return 0;
  const type_elem& e = c->elems[0];
  if (e.kind == TK_BASIC) return e.size;
  if (e.kind == TK_ENUM && e.node) return e.node->enum_size;
  if (e.kind == TK_STRUCT && e.node) return e.node->struct_size;
  return 0;
}

// ---- records ----------------------------------------------------------------------

// [d name value ]
void read_define(sdb_state* s) {
  static std::string name, value;   // static: a fatal message may end the record
  name = need_word(s);
  value = need_word(s);
  if (need_word(s) != "]") {
    msg_report(MSG_SDB_DEFINE, s->path);
    s->pushed_back = true;
    return;
  }
  defines.try_emplace(name, value);
}

// A tag node of this scope that has no members yet, or a new one.
scope_node* tag_node(sdb_state* s, const std::string& tag, uint8_t kind) {
  auto it = s->current->index.find(tag);
  scope_node* n = it == s->current->index.end() ? nullptr : it->second.second;
  if (n && n->kind == kind && (kind == SK_ENUM ? n->enum_members.empty() : !n->has_members)) return n;
  n = scope_new(tag.c_str(), kind, s->cur_line);
  scope_add(s->current, n);
  return n;
}

// [e tag name [`type] {member value} ]
void read_enum(sdb_state* s) {
  static std::string tag;   // static: a fatal message may end the record
  tag = need_word(s);
  scope_node* e = tag_node(s, tag, SK_ENUM);
  free(e->second_name);   // a node met before without members keeps its node, not its old name
  e->second_name = xstrdup(need_word(s).c_str());
  for (;;) {
    const std::string& w = need_word(s);
    if (w == "]") break;
    if (w[0] == '`') {
      type_chain* type = parse_type(s, w.c_str());   // only its size is kept
      e->enum_size = base_size(type);
      free_chain(type);
      continue;
    }
    enum_member m;
    m.name = xstrdup(w.c_str());
    e->enum_members.push_back(m);   // the node owns the name from here
    if (!is_number(need_word(s))) syntax_error(s);
    e->enum_members.back().value = number_of(s->word);
  }
}

// member = `type [count] name size offset [:a:b]
// The member being read, held here so that a fatal message leaves nothing
// unreachable (sdb_reset frees it).
struct_member reading_member;

void release_member() {
  free(reading_member.name);
  free_chain(reading_member.type);
  reading_member = struct_member{};
}

void read_member(sdb_state* s, scope_node* st, const std::string& type_word) {
  release_member();
  struct_member& m = reading_member;
  m.type = parse_type(s, type_word.c_str());
  static std::string w;   // static: a fatal message may end the record
  w = need_word(s);
  if (is_count(w)) {
    m.type = apply_count(m.type, w);
    w = need_word(s);
  }
  if (w != ".") m.name = xstrdup(w.c_str());
  if (!is_number(need_word(s))) syntax_error(s);
  m.size = static_cast<uint32_t>(number_of(s->word));
  if (!is_number(need_word(s))) syntax_error(s);
  m.offset = static_cast<uint32_t>(number_of(s->word));
  if (need_word(s)[0] == ':') {
    unsigned a = 0, b = 0;
    sscanf(s->word.c_str(), ":%u:%u", &a, &b);
    m.bits[0] = a;
    m.bits[1] = b;
  } else {
    s->pushed_back = true;
  }
  st->members.push_back(m);
  m = struct_member{};   // the node owns its name and type now
}

// [s|[u tag name size {member} ]
void read_struct(sdb_state* s, bool is_union) {
  static std::string tag, w;   // static: a fatal message may end the record
  tag = need_word(s);
  scope_node* st = tag_node(s, tag, SK_STRUCT);
  st->is_union = is_union;
  const std::string& name = need_word(s);
  free(st->tag_text);   // a node met before without members keeps its node, not its old name
  st->tag_text = name == "." ? nullptr : xstrdup(name.c_str());
  if (!is_number(need_word(s))) syntax_error(s);
  st->struct_size = static_cast<uint32_t>(number_of(s->word));
  st->has_members = true;
  for (;;) {
    w = need_word(s);
    if (w == "]") break;
    read_member(s, st, w);
  }
}

// ---- variables ---------------------------------------------------------------------

uint8_t storage_kind(sdb_state* s, const std::string& w) {
  switch (w.size() == 1 ? w[0] : 0) {
    case 'e': return SK_EXTERN;
    case 's': return SK_STATIC;
    case 'a': return SK_AUTO;
    case 'p': return SK_PARAM;
    case 'r': return SK_REG;
    case 't': return SK_TYPEDEF;
    default:
      msg_report(MSG_SDB_STORAGE, w.c_str(), s->path, s->word_line, s->word_column);
      msg_exit(1);
  }
}

// What a [v record says, before it becomes a node.
struct var_record {
  std::string name;
  type_chain* type = nullptr;
  uint8_t kind = SK_NULL;
  uint32_t size = 0;
  int32_t location = 0;
  std::string declared;                // the symbol holding a function-local static
  bool is_param_in_register = false;
};

// The location word, by the variable's kind. A function-local static names
// the symbol that holds it, either as the record's name ('F...') with the C
// name as location, or (as the code generator writes it) the other way round.
void read_location(var_record* v, const std::string& w) {
  if (v->kind == SK_AUTO || v->kind == SK_PARAM) {
    if (uint32_t r = register_number(w.c_str())) {
      v->is_param_in_register = v->kind == SK_PARAM;
      v->kind = SK_REG;
      v->location = static_cast<int32_t>(r);
      return;
    }
  } else if (v->kind == SK_REG) {
    v->location = static_cast<int32_t>(register_number(w.c_str()));
    return;
  } else if (v->kind == SK_STATIC && isalpha(static_cast<unsigned char>(w[0]))) {
    if (v->name[0] == 'F') {
      v->declared = v->name;
      v->name = "_" + w;
      return;
    }
    if (w[0] == 'F') {
      v->declared = w;
      v->name = "_" + v->name;
      return;
    }
  }
  const char* p = w.c_str();
  if (*p == '@') p++;
  v->location = static_cast<int32_t>(strtol(p, nullptr, 10));
}

// The last node of exactly that name in the scope, or through a faked block in its parents.
scope_node* redefined(scope_node* scope, const std::string& name) {
  for (; scope; scope = scope->parent) {
    auto it = scope->index.find(name);
    if (it != scope->index.end()) return it->second.second;
    if (!(scope->flags & SN_FAKED)) break;
  }
  return nullptr;
}

bool same_variable(const scope_node* n, const var_record& v) {
  return n->kind == v.kind && n->location == v.location && n->size == v.size;
}

// The per-block state the variable rule needs.
// The record being read, kept here so that a fatal message leaves nothing
// unreachable (sdb_reset frees it).
var_record reading_var;

// The blocks faked inside the blocks being read, innermost block's last:
// one list outside the recursion, so a fatal message leaves nothing unreachable.
std::vector<scope_node*> faked_blocks;

struct block_state {
  bool faked_open = false;                 // a -k block is open since the last position or '{'
  size_t first_faked = 0;                  // its blocks faked: faked_blocks from here on
};

scope_node* make_variable(sdb_state* s, const var_record& v) {
  scope_node* n = scope_new(v.name.c_str(), v.kind, s->cur_line);
  n->type = v.type;
  n->size = v.size;
  n->location = v.location;
  if (v.is_param_in_register) n->flags |= SN_REG_PARAM;
  if (!v.declared.empty()) n->declared = xstrdup(v.declared.c_str());
  scope_add(s->current, n);
  return n;
}

// A variable in the current scope: the same one again, a redefinition
// (into a faked block under -k), a grown extern or static, or a new node.
scope_node* enter_variable(sdb_state* s, block_state* b, const var_record& v) {
  bool in_module = s->current->kind == SK_MODULE;
  if (in_module && (v.kind == SK_AUTO || v.kind == SK_PARAM || v.kind == SK_REG)) return nullptr;
  scope_node* old = redefined(s->current, v.name);
  if (old && same_variable(old, v)) return old;
  if (old && run.fake_blocks && !b->faked_open) {
    scope_node* f = scope_new("", SK_BLOCK, s->cur_line);
    f->flags |= SN_FAKED;
    f->first_line = s->cur_line;
    f->file = xstrdup(s->cur_file.c_str());
    scope_add(s->current, f);
    s->current = f;
    b->faked_open = true;
    faked_blocks.push_back(f);
    return make_variable(s, v);
  }
  if (old && (v.kind == SK_EXTERN || v.kind == SK_STATIC) && old->kind == v.kind && old->location == v.location &&
      old->size <= v.size) {
    old->size = v.size;
    free_chain(old->type);   // the grown one's type replaces it
    old->type = v.type;
    return old;
  }
  return make_variable(s, v);
}

// [v name `type count class size [location] ]
scope_node* read_variable(sdb_state* s, block_state* b) {
  var_record& v = reading_var;
  free_chain(v.type);
  v = var_record{};
  v.name = need_word(s);
  v.type = parse_type(s, need_word(s).c_str());
  v.type = apply_count(v.type, need_word(s));
  v.kind = storage_kind(s, need_word(s));
  if (!is_number(need_word(s))) syntax_error(s);
  v.size = static_cast<uint32_t>(number_of(s->word));
  if (v.kind != SK_TYPEDEF) read_location(&v, need_word(s));
  need_close(s);
  scope_node* n = enter_variable(s, b, v);
  if (!n || n->type != v.type) free_chain(v.type);   // the same variable again, or one not kept
  v.type = nullptr;   // the scope tree holds it now
  return n;
}

// ---- blocks -------------------------------------------------------------------------

// "n [file]: the current line, and a filename node when the file changes.
void read_position(sdb_state* s, uint32_t* lo, uint32_t* hi) {
  const char* digits = s->word.c_str() + 1;
  if (!isdigit(static_cast<unsigned char>(*digits))) syntax_error(s);
  uint32_t n = static_cast<uint32_t>(strtoul(digits, nullptr, 10));
  s->cur_line = n;
  if (s->pos < s->size && s->data[s->pos] != '\n') {
    std::string file = rest_of_line(s);
    if (!file.empty() && file != s->cur_file) {
      s->cur_file = file;
      scope_add(s->current, scope_new(file.c_str(), SK_FILENAME, n));
      *lo = *hi = n;
    }
  }
  *lo = *lo == 0 || n < *lo ? n : *lo;
  *hi = n > *hi ? n : *hi;
}

void read_block(sdb_state* s, scope_node* block);

// '{': a nested block (a function's body when a function's [v came just before).
scope_node* read_nested(sdb_state* s, scope_node* function) {
  if (s->depth >= MAX_NESTING) {
    msg_report(MSG_SDB_NESTING, MAX_NESTING, s->path, s->word_line);
    msg_exit(1);
  }
  scope_node* child = scope_new(function ? function->name : "", function ? SK_FUNC : SK_BLOCK, s->cur_line);
  child->function = function;
  scope_add(s->current, child);
  s->depth++;
  read_block(s, child);
  s->depth--;
  return child;
}

void read_block(sdb_state* s, scope_node* block) {
  block->first_line = s->cur_line;
  block->file = xstrdup(s->cur_file.c_str());
  scope_node* outer = s->current;
  s->current = block;
  uint32_t lo = s->cur_line, hi = s->cur_line;
  block_state b;
  b.first_faked = faked_blocks.size();
  scope_node* function = nullptr;     // a function's [v waiting for its body
  scope_node* sized = nullptr;        // a function's [v waiting for its size
  scope_node* last_nested = nullptr;  // the block the next numbers belong to
  uint32_t numbers = 0;
  while (next_word(s)) {
    const std::string& w = s->word;
    if (w[0] == '"') {
      read_position(s, &lo, &hi);
      b.faked_open = false;
    } else if (w == "[d") {
      read_define(s);
    } else if (w == "[e") {
      read_enum(s);
    } else if (w == "[s" || w == "[u") {
      read_struct(s, w == "[u");
    } else if (w == "[v") {
      scope_node* v = read_variable(s, &b);
      function = v && type_is_function(v->type) ? v : nullptr;
      if (function) sized = function;
    } else if (w[0] == '[') {
      function = nullptr;
    } else if (w == "{") {
      bool is_body = function != nullptr;
      last_nested = read_nested(s, function);
      function = nullptr;
      b.faked_open = false;
      lo = s->cur_line < lo || lo == 0 ? s->cur_line : lo;
      hi = s->cur_line > hi ? s->cur_line : hi;
      if (is_body) numbers = 0;
    } else if (w == "}") {
      break;
    } else if (is_number(w)) {
      if (sized) sized->size = static_cast<uint32_t>(number_of(w));
      sized = nullptr;
      if (last_nested && numbers < 4) last_nested->block_numbers[numbers] = static_cast<uint32_t>(number_of(w));
      numbers++;
    } else {
      syntax_error(s);
    }
  }
  block->first_line = lo;
  block->last_line = hi;
  for (size_t i = b.first_faked; i < faked_blocks.size(); i++) faked_blocks[i]->last_line = s->cur_line;
  faked_blocks.resize(b.first_faked);
  s->current = outer;
}

// ---- files --------------------------------------------------------------------------

// The global root: one typedef per basic type of the machine.
void make_root() {
  if (scope_root) return;
  scope_root = scope_new("", SK_MODULE, 0);
  for (const basic_type_row* t = current_machine->basic_types; t->name; t++) {
    scope_node* n = scope_new(t->name, SK_TYPEDEF, 0);
    type_elem e = elem(TK_BASIC, t->name, t->cls);
    e.size = t->size;
    n->type = append(nullptr, e);
    n->size = t->size;
    scope_add(scope_root, n);
  }
}

// A PIC18 program's doubles are 32-bit when the mode words say IEEE_DBL and
// 24-bit otherwise, as the code generator lays them out (its variables of
// type `d` have size 3): the basic type `d` takes that size.
void set_double_size(bool ieee_double) {
  if (!current_machine || current_machine->id != MF_PIC18) return;
  auto it = scope_root->index.find(std::string_view("d"));
  if (it == scope_root->index.end()) return;
  scope_node* d = it->second.first;
  if (d->kind != SK_TYPEDEF || !d->type || d->type->count != 1) return;
  d->size = ieee_double ? 4 : 3;
  d->type->elems[0].size = d->size;
}

// The first line: "[p" and the mode words; the machine is chosen from them.
bool read_prefix(sdb_state* s) {
  size_t end = 0;
  while (end < s->size && s->data[end] != '\n' && end < FIRST_LINE_SIZE) end++;
  static std::string line, rest;   // static: a fatal message may end the reading
  line.assign(reinterpret_cast<const char*>(s->data), end);
  size_t start = line.find_first_not_of(" \t\r");
  if (start == std::string::npos || line.compare(start, 2, "[p") != 0 ||
      (start + 2 < line.size() && !is_space(static_cast<uint8_t>(line[start + 2])))) {
    msg_report(MSG_SDB_PREFIX, s->path);
    msg_exit(1);
  }
  rest = line.substr(start + 2);
  if (!machine_select(rest.c_str(), run.processor)) return false;
  make_root();
  static sdb_state words;
  words = sdb_state{};
  words.data = reinterpret_cast<const uint8_t*>(rest.data());
  words.size = rest.size();
  bool ieee_double = false;
  while (next_word(&words) && words.word != "]") {
    if (!machine_has_flag(current_machine, words.word.c_str()))
      msg_report(MSG_UNKNOWN_PREFIX, words.word.c_str(), s->path);
    if (words.word == "IEEE_DBL") ieee_double = true;
  }
  set_double_size(ieee_double);
  while (s->pos < end) advance(s);
  return true;
}

}  // namespace

const char* sdb_define(const char* name) {
  auto it = defines.find(name);
  return it == defines.end() ? nullptr : it->second.c_str();
}

// The file's bytes and name stay until the next file is read (or a reset),
// so a fatal message anywhere in the reading leaves nothing behind.
static void release_file() {
  free(sdb_bytes);
  free(sdb_path);
  sdb_bytes = nullptr;
  sdb_path = nullptr;
}

scope_node* sdb_read(const char* module_path) {
  release_file();
  sdb_path = xstrcat_free(path_cut_extension(module_path), ".sdb");
  size_t size = 0;
  scope_node* module = nullptr;
  if (os_read_file(sdb_path, &sdb_bytes, &size) && size > 0) {
    static sdb_state s;   // static: a fatal message may end the reading
    s = sdb_state{};
    s.path = sdb_path;
    s.data = sdb_bytes;
    s.size = size;
    if (!read_prefix(&s)) return nullptr;
    module = scope_new(module_path, SK_MODULE, 0);
    scope_add(scope_root, module);
    s.current = scope_root;
    read_block(&s, module);
  } else {
    if (!machine_select("", run.processor)) return nullptr;
    make_root();
    module = scope_new(module_path, SK_NO_SDB, 1);
    module->first_line = module->last_line = 1;
    scope_add(scope_root, module);
  }
  return module;
}

namespace {
// Frees a node and everything under it.
void free_node(scope_node* n) {
  for (scope_node* c : n->children) free_node(c);
  for (struct_member& m : n->members) {
    free(m.name);
    free_chain(m.type);
  }
  for (enum_member& m : n->enum_members) free(m.name);
  free_chain(n->type);
  free(n->name);
  free(n->file);
  free(n->declared);
  free(n->tag_text);
  free(n->second_name);
  delete n;
}
}  // namespace

void sdb_reset() {
  release_file();
  free_chain(reading_var.type);
  reading_var = var_record{};
  faked_blocks.clear();
  release_member();
  if (scope_root) free_node(scope_root);
  scope_root = nullptr;
  current_machine = nullptr;
  defines.clear();
}
