// The scope tree the SDB reader builds: one global root holding the
// machine's basic types and one module scope per module, with nested
// blocks, variables, typedefs, structure, union and enum tags and source
// file markers. Each container keeps its children in order and an index of
// their names; lookups go from a scope outwards. The verbose print shows
// the whole tree.
#include <cstring>

#include "vantrel.h"
#include "xalloc.h"

scope_node* scope_root = nullptr;

namespace {

const char* const kind_names[] = {"null", "extern", "global", "static", "auto", "param", "typedef", "module",
                                  "line", "block", "func", "reg", "struct", "enum", "filename"};

bool is_local_variable(const scope_node* n) { return n->kind == SK_AUTO || n->kind == SK_PARAM || n->kind == SK_REG; }
bool is_block(const scope_node* n) { return n->kind == SK_BLOCK || n->kind == SK_FUNC; }

// The first child named name in a scope's index, or none.
scope_node* first_named(scope_node* scope, const std::string& name) {
  auto it = scope->index.find(name);
  return it == scope->index.end() ? nullptr : it->second.first;
}

// Of two nodes, the one made first (the earlier position in the scope).
scope_node* earlier(scope_node* a, scope_node* b) {
  if (!a || !b) return a ? a : b;
  return a->position <= b->position ? a : b;
}

}  // namespace

scope_node* scope_new(const char* name, uint8_t kind, uint32_t line) {
  scope_node* n = new scope_node();
  n->name = xstrdup(name ? name : "");
  n->kind = kind;
  n->line = line;
  return n;
}

bool scope_is_container(const scope_node* node) {
  return node->kind == SK_MODULE || node->kind == SK_BLOCK || node->kind == SK_FUNC || node->kind == SK_FILENAME ||
         node->kind == SK_NO_SDB;
}

// Blocks are not indexed by name: a function body carries its function's
// name, and must not stand for the function in lookups.
void scope_add(scope_node* scope, scope_node* node) {
  node->parent = scope;
  node->position = static_cast<uint32_t>(scope->children.size());
  scope->children.push_back(node);
  if (is_block(node) || !node->name[0]) return;
  auto [it, added] = scope->index.try_emplace(node->name, node, node);
  if (!added) it->second.second = node;
}

// From the given scope outwards; in each, the first node named name or
// "_" + name. An auto, param or reg found that way hides nothing: the
// scope's visible children are searched from the last one back for a node
// named exactly name instead.
scope_node* scope_lookup(const char* name, scope_node* scope, uint32_t visible) {
  std::string plain = name, under = std::string("_") + name;
  for (; scope; visible = scope->position, scope = scope->parent) {
    if (scope->children.empty()) continue;
    scope_node* found = earlier(first_named(scope, plain), first_named(scope, under));
    if (!found) continue;
    if (!is_local_variable(found)) return found;
    uint32_t n = scope->kind == SK_MODULE ? static_cast<uint32_t>(scope->children.size()) : visible;
    if (n > scope->children.size()) n = static_cast<uint32_t>(scope->children.size());
    for (uint32_t i = n; i-- > 0;) {
      scope_node* c = scope->children[i];
      if (!is_block(c) && strcmp(c->name, name) == 0) return c;
    }
  }
  return nullptr;
}

static scope_node* find_in(scope_node* scope, const char* name) {
  for (scope_node* c : scope->children) {
    if (strcmp(c->name, name) == 0) return c;
    if (scope_is_container(c))
      if (scope_node* f = find_in(c, name)) return f;
  }
  return nullptr;
}

scope_node* scope_find(const char* name) { return scope_root ? find_in(scope_root, name) : nullptr; }

// ---- the verbose print -------------------------------------------------------------

namespace {

void indent(FILE* out, int depth) {
  for (int i = 0; i < depth; i++) fputs("    ", out);
}

void print_node(FILE* out, const scope_node* n, int depth);

void print_children(FILE* out, const scope_node* n, int depth) {
  indent(out, depth);
  fputs("{\n", out);
  for (const scope_node* c : n->children) print_node(out, c, depth + 1);
  indent(out, depth);
  fputs("}\n", out);
}

void print_variable(FILE* out, const scope_node* n) {
  fprintf(out, "%s `", n->name);
  type_print(out, n->type);
  if (n->kind == SK_REG) fprintf(out, " %s", register_name(static_cast<uint32_t>(n->location)));
  if (n->kind == SK_STATIC && n->declared) fprintf(out, " %s", n->declared);
  fprintf(out, " %d\n", static_cast<int>(n->line));
}

void print_struct(FILE* out, const scope_node* n) {
  fputs(n->name, out);
  if (n->tag_text) fprintf(out, "(%s)", n->tag_text);
  fputs(" = {", out);
  for (const struct_member& m : n->members) {
    fprintf(out, " %s `", m.name ? m.name : "");
    type_print(out, m.type);
  }
  fputs(" }\n", out);
}

void print_enum(FILE* out, const scope_node* n) {
  fputs(n->name, out);
  if (n->second_name) fprintf(out, "(%s)", n->second_name);
  fputs(" = {", out);
  for (const enum_member& m : n->enum_members) fprintf(out, " %s=%ld", m.name, static_cast<long>(m.value));
  fputs(" }\n", out);
}

void print_block(FILE* out, const scope_node* n, int depth) {
  fprintf(out, "%d-%d%s\n", static_cast<int>(n->first_line), static_cast<int>(n->last_line),
          (n->flags & SN_FAKED) ? " (faked)" : "");
  print_children(out, n, depth);
}

void print_node(FILE* out, const scope_node* n, int depth) {
  indent(out, depth);
  if (n->kind < std::size(kind_names)) fprintf(out, "%s: ", kind_names[n->kind]);
  switch (n->kind) {
    case SK_EXTERN: case SK_STATIC: case SK_AUTO: case SK_PARAM: case SK_TYPEDEF: case SK_REG:
      print_variable(out, n);
      break;
    case SK_MODULE: case SK_NO_SDB:
      fprintf(out, "\"%s\" %d-%d\n", n->name, static_cast<int>(n->first_line), static_cast<int>(n->last_line));
      print_children(out, n, depth);
      break;
    case SK_FUNC:
      fprintf(out, "%s() ", n->function ? n->function->name : n->name);
      print_block(out, n, depth);
      break;
    case SK_BLOCK: print_block(out, n, depth); break;
    case SK_STRUCT: print_struct(out, n); break;
    case SK_ENUM: print_enum(out, n); break;
    case SK_FILENAME: fprintf(out, "\"%s\"\n", n->name); break;
    default: fprintf(out, "sclass?? = %d\n", n->kind); break;
  }
}

}  // namespace

void scope_print(FILE* out) {
  if (!scope_root) return;
  fputs("\nGlobal block:\n\n", out);
  for (const scope_node* c : scope_root->children) print_node(out, c, 0);
  fputc('\n', out);
  fflush(out);
}
