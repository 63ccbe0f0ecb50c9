// The call graph: FNINFO, FNCONF and ALIGNGROUP records describe each
// function's argument and auto sizes and its calls; the end of pass 1 lays the
// areas out in one psect (the compiled stack) so that functions never active
// together share space, defines a symbol for each area, reports recursion and
// functions in more than one call graph, and with a map prints the graph with
// an estimate of the hardware call depth. With -R the graph is carried over
// into the relocatable output instead.
//
// Every function has two nodes: its argument area (the ARG node) and its auto
// area, the ARG node's first callee, so that a function's autos follow its
// arguments. A call from the autos (FNCALL) or from the arguments makes the
// callee's ARG node a callee of that node: the callees of one node overlay one
// another, starting where the node's area ends. Indirect calls go through a
// node per call number, whose callees are the functions of that signature
// whose address was taken.
#include <algorithm>
#include <cstring>
#include <map>
#include <string>
#include <unordered_map>

#include "bindle.h"
#include "bindle_msg_numbers.h"
#include "msg.h"

namespace {

struct cg_fn;

struct cg_node {
  cg_fn* owner = nullptr;        // null for an indirect node
  uint32_t size = 0;
  uint32_t offset = 0;           // the largest start reached
  uint32_t height = 0;           // from the start to the deepest end below
  std::vector<cg_node*> callees;
  int root = -1;                 // the root that first reached it
  int walked_root = -1;          // the root of its last walk
  uint16_t number = 0;           // indirect call number
  bool is_arg = false, is_indirect = false;
  bool on_path = false, reported = false, done = false, reached = false, walked = false;
  bool critical = false, expanded = false, reentrant_reported = false;
};

struct cg_fn {
  entry* sym = nullptr;
  cg_node arg, autos;
  std::vector<entry*> breaks;    // FNBREAK roots
  bool addr_taken = false;
  bool has_size = false;
  uint8_t first_kind = 0;        // the FNINFO kind that named it first
  bool is_root = false;
};

struct cg_state {
  std::vector<cg_fn*> fns;                        // in order of first appearance
  std::unordered_map<const entry*, cg_fn*> by_sym;
  std::vector<cg_fn*> roots;                      // in order of declaration
  std::map<uint16_t, cg_node*> indirect;
  std::vector<std::pair<uint16_t, uint16_t>> words;   // kind 8: first reaches what second does
  std::vector<std::vector<cg_fn*>> groups;        // ALIGNGROUP lists
  bool has_conf = false;
  std::string psect, auto_prefix, arg_prefix;
  uint16_t limit = 0;
  // the walk
  std::vector<cg_node*> path;
  int cur_root = -1;
  // the printout
  int level = 0, max_level = 0, extra = 0;
  bool indeterminate = false;
  uint32_t lines = 0;             // lines of the printout so far
  bool too_deep = false;          // a line was left out for its depth
};
cg_state* S = nullptr;

cg_state& state() {
  if (!S) S = new cg_state;
  return *S;
}

// ---------------------------------------------------------------- building

int undefined_message(uint8_t kind) {
  switch (kind) {
    case FN_BREAK: return MSG_FN_UNDEFINED_BREAK;
    case FN_INDIR: case FN_INDIR2: return MSG_FN_UNDEFINED_INDIR;
    case FN_ADDR: return MSG_FN_UNDEFINED_ADDR;
    case FN_ROOT: return MSG_FN_UNDEFINED_ROOT;
    case FN_SIZE: return MSG_FN_UNDEFINED_SIZE;
    default: return MSG_FN_UNDEFINED_CALL;
  }
}

// The function of that name: a symbol of this module or a global one. A name
// not known yet is entered as a global reference; if nothing defines it by the
// end of pass 1 it is reported with the kind of the record that named it.
cg_fn* function_of(const char* name, uint8_t kind) {
  entry* e = sym_find(name, 0);
  if (!e) e = sym_enter(name, EF_GLOBAL);
  cg_state& s = state();
  auto it = s.by_sym.find(e);
  if (it != s.by_sym.end()) return it->second;
  cg_fn* f = new cg_fn;
  f->sym = e;
  f->first_kind = kind;
  f->arg.owner = f->autos.owner = f;
  f->arg.is_arg = true;
  f->arg.callees.push_back(&f->autos);
  e->state |= ST_FNINFO;
  s.fns.push_back(f);
  s.by_sym[e] = f;
  return f;
}

cg_node* indirect_of(uint16_t number) {
  cg_state& s = state();
  cg_node*& n = s.indirect[number];
  if (!n) {
    n = new cg_node;
    n->is_indirect = true;
    n->number = number;
  }
  return n;
}

void edge(cg_node* from, cg_node* to) {
  if (std::find(from->callees.begin(), from->callees.end(), to) == from->callees.end()) from->callees.push_back(to);
}

void root_add(cg_fn* f) {
  if (f->is_root) return;
  f->is_root = true;
  state().roots.push_back(f);
}

void fninfo_entry(const obj_fninfo& e) {
  bool call = e.kind == FN_CALL || e.kind == FN_CALL2 || e.kind == FN_INDIR || e.kind == FN_INDIR2;
  if (call && opt.no_calls) return;
  if (e.kind == FN_WORDS) {
    state().words.push_back({static_cast<uint16_t>(e.value1), static_cast<uint16_t>(e.value2)});
    return;
  }
  cg_fn* f = function_of(e.name1, e.kind);
  switch (e.kind) {
    case FN_CALL: case FN_CALL2: {
      cg_fn* g = function_of(e.name2, e.kind);
      edge(e.kind == FN_CALL ? &f->autos : &f->arg, &g->arg);
      break;
    }
    case FN_INDIR: case FN_INDIR2:
      edge(e.kind == FN_INDIR ? &f->autos : &f->arg, indirect_of(static_cast<uint16_t>(e.value1)));
      break;
    case FN_ADDR: f->addr_taken = true; break;
    case FN_SIZE:
      f->has_size = true;
      f->autos.size = std::max(f->autos.size, e.value1);
      f->arg.size = std::max(f->arg.size, e.value2);
      if (opt.no_calls) root_add(f);
      break;
    case FN_ROOT: root_add(f); break;
    case FN_BREAK: {
      cg_fn* r = function_of(e.name2, e.kind);
      if (std::find(f->breaks.begin(), f->breaks.end(), r->sym) == f->breaks.end()) f->breaks.push_back(r->sym);
      root_add(r);
      break;
    }
    default: break;
  }
}

}  // namespace

void rec_fninfo(const obj_record* r) {
  obj_cursor c = obj_body(r);
  obj_fninfo f;
  while (obj_more(&c)) {
    if (!obj_next_fninfo(&c, &f)) {
      if (f.kind < 1 || f.kind > FN_KIND_LAST) msg_report(MSG_FNREC_TYPE, static_cast<unsigned>(f.kind));
      return report_malformed(r);
    }
    L.has_fninfo = true;
    fninfo_entry(f);
  }
}

void rec_fnconf(const obj_record* r) {
  obj_fnconf f;
  if (!obj_decode_fnconf(r, &f)) return report_malformed(r);
  cg_state& s = state();
  if (!s.has_conf) {
    s.has_conf = true;
    s.psect = f.psect, s.auto_prefix = f.auto_prefix, s.arg_prefix = f.arg_prefix;
    s.limit = f.limit;
    return;
  }
  if (s.psect != f.psect || s.auto_prefix != f.auto_prefix || s.arg_prefix != f.arg_prefix)
    msg_report(MSG_FNCONF_CONFLICT);
  if (f.limit && (!s.limit || f.limit < s.limit)) s.limit = f.limit;
}

void rec_aligngroup(const obj_record* r) {
  uint16_t group;
  obj_cursor names;
  if (!obj_decode_aligngroup(r, &group, &names)) return report_malformed(r);
  std::vector<cg_fn*> list;
  while (obj_more(&names)) list.push_back(function_of(cur_name(&names), FN_SIZE));
  if (!list.empty()) state().groups.push_back(list);
}

// ---------------------------------------------------------------- layout

namespace {

const char* node_name(const cg_node* n) { return n->owner ? n->owner->sym->name : ""; }

// A function's name in a message: the C name the user wrote, without the "_"
// that the code generator puts before every C function's assembler name.
std::string user_name(const char* s) { return std::string(s[0] == '_' && s[1] ? s + 1 : s); }
std::string user_name(const cg_node* n) { return user_name(node_name(n)); }

// The text of error 471: the cycle from the node reached again back along
// the current path, closed by that node's name again ("f -> g -> f"). A step
// reported in an earlier cycle ends the text with "...".
void recursion_report(cg_node* n) {
  cg_state& s = state();
  std::string text, first;
  size_t i = 0;
  while (i < s.path.size() && s.path[i] != n) i++;
  bool is_cut = false;
  for (; i < s.path.size(); i++) {
    cg_node* p = s.path[i];
    if (p->reported) {
      is_cut = true;
      break;
    }
    p->reported = true;
    // An ARG node followed by its own auto node is one step, the function.
    if (p->is_arg && i + 1 < s.path.size() && s.path[i + 1] == &p->owner->autos) continue;
    std::string step = p->is_indirect ? "indirect(" + std::to_string(p->number) + ")"
                       : p->is_arg    ? "ARG(" + user_name(p).substr(0, 250) + ")"
                                      : user_name(p).substr(0, 250);
    if (first.empty()) first = step;
    text += step + " -> ";
  }
  text += is_cut || first.empty() ? "..." : first;
  int kind, level;
  const char* head = "recursive function calls: ";
  msg_lookup(MSG_RECURSION, &kind, &level, &head);
  msg_report_text(MSG_RECURSION, "E", "%s%s", head, text.c_str());
}

bool breaks_allow(const cg_node* n) {
  if (!n->owner || n->owner->breaks.empty()) return true;
  const cg_state& s = state();
  const entry* root = s.roots[static_cast<size_t>(s.cur_root)]->sym;
  return std::find(n->owner->breaks.begin(), n->owner->breaks.end(), root) != n->owner->breaks.end();
}

// The walks below keep their own stack, so that however deep a call chain
// the records describe, the program's stack does not grow with it.

// One node of the layout walk: where it was reached, where its area ends, the
// deepest end below it so far and the next callee to walk.
struct walk_frame {
  cg_node* n;
  uint32_t offset, end, deep;
  size_t next;
};

// The start of walking a node reached at offset: true with *value when the
// node needs no walk of its own (done, left out by FNBREAK, recursion, or
// already walked from this root at this offset or above, which gives the same
// shape again); otherwise the node goes on the stack.
bool walk_enter(std::vector<walk_frame>* stack, cg_node* n, uint32_t offset, uint32_t* value) {
  cg_state& s = state();
  *value = offset;
  if (n->done || !breaks_allow(n)) return true;
  if (n->on_path) {
    if (!n->size) n->done = true;
    else if (!n->reported) recursion_report(n);
    *value = 0;
    return true;
  }
  if (n->walked && n->walked_root == s.cur_root && offset <= n->offset) {
    *value = offset + n->height;
    return true;
  }
  n->offset = std::max(n->offset, offset);
  if (n->root >= 0 && n->root != s.cur_root && n->size && !n->reentrant_reported) {
    n->reentrant_reported = true;
    msg_report(MSG_NON_REENTRANT, user_name(n).c_str(), user_name(s.roots[static_cast<size_t>(n->root)]->sym->name).c_str(),
               user_name(s.roots[static_cast<size_t>(s.cur_root)]->sym->name).c_str());
  }
  if (n->root < 0) n->root = s.cur_root;
  n->reached = true;
  n->on_path = true;
  s.path.push_back(n);
  stack->push_back({n, offset, offset + n->size, offset + n->size, 0});
  return false;
}

// Walks the node reached at offset; returns the deepest end below it. The
// callees of a node are walked where its area ends, so they overlay one
// another.
uint32_t walk(cg_node* start, uint32_t offset) {
  cg_state& s = state();
  std::vector<walk_frame> stack;
  uint32_t value;
  if (walk_enter(&stack, start, offset, &value)) return value;
  while (!stack.empty()) {
    walk_frame& f = stack.back();
    if (f.next < f.n->callees.size()) {
      cg_node* c = f.n->callees[f.next++];
      size_t at = stack.size() - 1;
      if (walk_enter(&stack, c, f.end, &value)) stack[at].deep = std::max(stack[at].deep, value);
      continue;
    }
    cg_node* n = f.n;
    value = f.deep;
    n->height = f.deep - f.offset;
    n->walked = true;
    n->walked_root = s.cur_root;
    n->on_path = false;
    s.path.pop_back();
    stack.pop_back();
    if (!stack.empty()) stack.back().deep = std::max(stack.back().deep, value);
  }
  return value;
}

// Indirect calls reach the address-taken functions of their signature.
void indirect_edges() {
  cg_state& s = state();
  for (cg_fn* f : s.fns) {
    if (!f->addr_taken || !(f->sym->flags & EF_SIGNAT)) continue;
    auto it = s.indirect.find(f->sym->signature);
    if (it != s.indirect.end()) edge(it->second, &f->arg);
  }
  for (const auto& w : s.words) {
    auto second = s.indirect.find(w.second);
    if (second != s.indirect.end()) edge(indirect_of(w.first), second->second);
  }
}

void area_symbol(const std::string& prefix, const cg_fn* f, entry* area, uint32_t offset) {
  std::string name = prefix + f->sym->name;
  entry* e = sym_find(name.c_str(), 0);
  if (e && entry_kind(e) == K_UNDEF) sym_define(name.c_str(), area, offset, e->flags & EF_GLOBAL);
}

uint32_t layout(entry* area) {
  cg_state& s = state();
  uint32_t top = 0;
  for (size_t r = 0; r < s.roots.size(); r++) {
    s.cur_root = static_cast<int>(r);
    top = std::max(top, walk(&s.roots[r]->arg, top));
  }
  // Every member of an alignment group takes its arguments at the group's
  // highest offset. Moving a member moves its callees, which may belong to a
  // group aligned before (or to its own), so the groups are aligned again
  // until nothing moves; a member still apart then (one that calls another
  // of its group, whose area lies above its own) is reported.
  size_t rounds = 1;
  for (const std::vector<cg_fn*>& g : s.groups) rounds += g.size();
  for (bool moved = true; moved && rounds > 0; rounds--) {
    moved = false;
    for (const std::vector<cg_fn*>& g : s.groups) {
      uint32_t common = 0;
      for (const cg_fn* f : g) common = std::max(common, f->arg.offset);
      for (cg_fn* f : g) {
        if (f->arg.offset == common || s.roots.empty()) continue;
        s.cur_root = f->arg.root >= 0 ? f->arg.root : 0;
        uint32_t before = f->arg.offset;
        top = std::max(top, walk(&f->arg, common));
        moved = moved || f->arg.offset != before;
      }
    }
  }
  for (const std::vector<cg_fn*>& g : s.groups) {
    uint32_t common = 0;
    for (const cg_fn* f : g) common = std::max(common, f->arg.offset);
    for (const cg_fn* f : g)
      if (f->arg.offset != common) msg_report(MSG_FNALIGN, f->sym->name);
  }
  for (const cg_fn* f : s.fns) {
    if (f->arg.reached) {
      area_symbol(s.arg_prefix, f, area, f->arg.offset);
      area_symbol(s.auto_prefix, f, area, f->autos.offset);
      continue;
    }
    // Never called: the areas start at 0, the autos still after the arguments.
    area_symbol(s.arg_prefix, f, area, 0);
    area_symbol(s.auto_prefix, f, area, f->arg.size);
    top = std::max(top, f->arg.size + f->autos.size);
    if (!f->breaks.empty()) msg_report(MSG_NOT_AT_LEVEL, f->sym->name);
    else if (!f->is_root) msg_report(MSG_NEVER_CALLED, user_name(f->sym->name).c_str());
  }
  return top;
}

// A node is critical when it lies on a path to the deepest end of its root.
void mark_critical(cg_node* root, uint32_t deepest) {
  auto is_next = [deepest](const cg_node* n) {
    return !n->critical && !n->on_path && n->walked && n->offset + n->height == deepest;
  };
  if (!is_next(root)) return;
  std::vector<std::pair<cg_node*, size_t>> stack;   // node, next callee
  root->critical = root->on_path = true;
  stack.push_back({root, 0});
  while (!stack.empty()) {
    cg_node* n = stack.back().first;
    size_t& next = stack.back().second;
    if (next == n->callees.size()) {
      n->on_path = false;
      stack.pop_back();
      continue;
    }
    cg_node* c = n->callees[next++];
    if (!is_next(c)) continue;
    c->critical = c->on_path = true;
    stack.push_back({c, 0});
  }
}

// ---------------------------------------------------------------- the printout

// The printout is bounded: a tree line deeper than PRINT_DEPTH_MAX levels is
// not printed (its indentation alone would make the map grow with the square
// of the depth; deeper calls still count in the estimate), and the fully
// expanded form, which repeats shared subtrees and so may grow exponentially
// with the graph, stops after PRINT_LINES_MAX lines.
constexpr int PRINT_DEPTH_MAX = 100;
constexpr uint32_t PRINT_LINES_MAX = 100000;

// One node of the printed tree: the node, the node whose callees follow (its
// auto node when the two print as one line), and the next callee to print.
struct print_frame {
  cg_node* n;
  cg_node* body;
  int indent;
  bool raises, expand;
  size_t next;
};

// The line of a node reached at indent, and its frame when its callees are
// to follow; false when it is not printed at all.
bool print_enter(std::vector<print_frame>* stack, cg_node* n, int indent) {
  cg_state& s = state();
  bool full = opt.callgraph == CG_FULL;
  if (n->on_path || (full && s.lines >= PRINT_LINES_MAX)) return false;
  bool combined = n->is_arg && n->callees.size() == 1 && n->callees[0] == &n->owner->autos;
  cg_node* body = combined ? n->callees[0] : n;
  if (opt.callgraph == CG_CRITICAL && !n->critical && !body->critical) return false;
  bool raises = !n->is_indirect && (!n->is_arg || combined);
  if (raises) s.max_level = std::max(s.max_level, ++s.level);
  bool shown = indent <= PRINT_DEPTH_MAX;
  if (!shown && !s.too_deep) {
    s.too_deep = true;
    msg_report(MSG_CALLGRAPH_TOO_DEEP, PRINT_DEPTH_MAX);
  }
  if (shown) {
    map_printf("%c%*s", (n->critical || body->critical) ? '*' : ' ', 4 * indent, "");
    if (n->is_indirect) {
      map_printf("INDIRECT %u", n->number);
    } else if (combined) {
      map_printf("%s size %ld,%ld offset %ld", node_name(n), static_cast<long>(n->size),
                 static_cast<long>(body->size), static_cast<long>(n->offset));
    } else {
      map_printf("%s %ssize %ld offset %ld", node_name(n), n->is_arg ? "ARG " : "", static_cast<long>(n->size),
                 static_cast<long>(n->offset));
    }
  }
  if (raises && s.limit && s.level + s.extra - 1 > s.limit) {
    if (shown) map_printf(" *** OVERDEEP ***");
    msg_report(MSG_CALL_DEPTH, user_name(n).c_str());
  }
  if (shown) map_printf("\n");
  if (++s.lines == PRINT_LINES_MAX && full) msg_report(MSG_CALLGRAPH_TOO_LONG, PRINT_LINES_MAX);
  if (n->is_indirect && n->callees.empty()) s.indeterminate = true;
  bool expand = full || !body->expanded;
  body->expanded = true;
  if (expand) n->on_path = body->on_path = true;
  stack->push_back({n, body, indent, raises, expand, 0});
  return true;
}

// A node's line, then in the short form the callees of a node at its first
// appearance only; in the fully expanded form at every appearance. A node on
// the current path is not printed again.
void print_tree(cg_node* root) {
  cg_state& s = state();
  std::vector<print_frame> stack;
  print_enter(&stack, root, 0);
  while (!stack.empty()) {
    print_frame& f = stack.back();
    if (f.expand && f.next < f.body->callees.size()) {
      cg_node* c = f.body->callees[f.next++];
      print_enter(&stack, c, f.indent + 1);
      continue;
    }
    if (f.expand) f.n->on_path = f.body->on_path = false;
    if (f.raises) s.level--;
    stack.pop_back();
  }
}

void print_graph() {
  cg_state& s = state();
  if (opt.callgraph == CG_NONE) {
    map_printf("Call graph suppressed\n\n");
    return;
  }
  map_printf("%s\n\n", opt.callgraph == CG_FULL       ? "Call graph: (fully expanded)"
                       : opt.callgraph == CG_CRITICAL ? "Call graph (critical paths only):"
                                                      : "Call graph: (short form)");
  for (cg_fn* r : s.roots) {
    const char* name = r->sym->name;
    s.extra = (strcmp(name, "_main") != 0 && strncmp(name, "intlevel", 8) != 0) ? 1 : 0;
    s.level = s.max_level = 0;
    s.indeterminate = false;
    print_tree(&r->arg);
    map_printf("\nEstimated maximum call depth: %d\n%s\n", s.max_level + s.extra - 1,
               s.indeterminate ? "\tindeterminate indirect call(s) detected -- this may increase call depth" : "");
  }
  map_printf("\n");
}

}  // namespace

void callgraph_layout() {
  if (!S || !L.has_fninfo) return;
  cg_state& s = state();
  if (opt.relocatable) return callgraph_write_relocatable();
  if (!s.has_conf || s.psect.empty()) {
    msg_report(MSG_NO_FN_PSECT);
    return;
  }
  // A function a call-graph record names but nothing defines is an undefined
  // symbol like any other: the list of undefined symbols (499, 500) names it
  // with its module, so the record's own message (465-470) would only repeat
  // it in the words of the records a user never wrote. It stays for a name
  // that is not a symbol of the link.
  for (const cg_fn* f : s.fns)
    if (entry_kind(f->sym) == K_UNDEF && !is_symbol(f->sym)) msg_report(undefined_message(f->first_kind), f->sym->name);
  entry* area = sym_enter(s.psect.c_str(), EF_PSECT | EF_GLOBAL);
  indirect_edges();
  uint32_t top = layout(area);
  area->attr->common += top;
  for (cg_fn* r : s.roots) mark_critical(&r->arg, r->arg.offset + r->arg.height);
  if (map_out) print_graph();
}

// The graph again as FNCONF and FNINFO records of the relocatable output.
void callgraph_write_relocatable() {
  cg_state& s = state();
  auto names = [](uint8_t type, uint8_t kind, const char* a, const char* b, const uint8_t* tail, uint16_t n_tail) {
    size_t na = strlen(a) + 1, nb = b ? strlen(b) + 1 : 0;
    uint16_t room = static_cast<uint16_t>((kind ? 1 : 0) + na + nb + n_tail);
    uint8_t* p = out_open_record(type, room);
    if (!p) return;
    if (kind) *p++ = kind;
    memcpy(p, a, na);
    if (b) memcpy(p + na, b, nb);
    if (n_tail) memcpy(p + na + nb, tail, n_tail);
    out_advance(room);
  };
  if (s.has_conf) {
    std::string body = s.psect;
    body += '\0';
    body += s.auto_prefix;
    body += '\0';
    body += s.arg_prefix;
    body += '\0';
    if (s.limit) {
      uint8_t limit[2];
      put_u16(&L.order, limit, s.limit);
      body.append(reinterpret_cast<const char*>(limit), 2);
    }
    if (body.size() <= OBJ_BODY_MAX)
      out_write_record(rec::FNCONF, reinterpret_cast<const uint8_t*>(body.data()), static_cast<uint16_t>(body.size()));
  }
  uint8_t tail[8];
  for (const cg_fn* f : s.fns) {
    const char* fn = f->sym->name;
    if (f->arg.size || f->autos.size) {
      put_u32(&L.order, tail, f->autos.size);
      put_u32(&L.order, tail + 4, f->arg.size);
      names(rec::FNINFO, FN_SIZE, fn, nullptr, tail, 8);
    }
    for (int side = 0; side < 2; side++) {
      const cg_node& from = side ? f->arg : f->autos;
      for (const cg_node* c : from.callees) {
        if (c == &f->autos) continue;
        if (c->is_indirect) {
          put_u16(&L.order, tail, c->number);
          names(rec::FNINFO, side ? FN_INDIR2 : FN_INDIR, fn, nullptr, tail, 2);
        } else {
          names(rec::FNINFO, side ? FN_CALL2 : FN_CALL, fn, node_name(c), nullptr, 0);
        }
      }
    }
    if (f->addr_taken) names(rec::FNINFO, FN_ADDR, fn, nullptr, nullptr, 0);
    for (const entry* b : f->breaks) names(rec::FNINFO, FN_BREAK, fn, b->name, nullptr, 0);
  }
  for (const auto& w : s.words) {
    uint8_t* p = out_open_record(rec::FNINFO, 4);
    if (!p) continue;
    put_u16(&L.order, p, w.first);
    put_u16(&L.order, p + 2, w.second);
    out_advance(4);
  }
  for (const cg_fn* r : s.roots) names(rec::FNINFO, FN_ROOT, r->sym->name, nullptr, nullptr, 0);
  out_flush_open();
}

void callgraph_reset() {
  if (!S) return;
  for (cg_fn* f : S->fns) delete f;
  for (auto& i : S->indirect) delete i.second;
  delete S;
  S = nullptr;
}
