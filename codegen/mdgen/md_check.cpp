// Resolving a machine description: goal numbers, labels, and every name of a
// pattern (operators, goals, predicates, modes, registers, classes, kinds,
// flags) into the sixteen record words; then the checks that need the whole
// description: every asked-for goal has a producer, chains do not go round,
// each record is consistent with what the matcher will do with it, and the
// templates and rewrite texts are well formed.
#include <cstring>
#include <set>

#include "mdgen.h"
#include "msg.h"
#include "msg_numbers.h"

namespace {

// Turns parsed pattern sources into numbered records in two stages. md_resolve first fixes goal
// numbers and labels, so a pattern may refer to ones declared further down, then fills a record
// per source through resolve_source and resolve_attributes. A failed name lookup is reported but
// still returns a word, which lets one run collect many errors. The second stage starts only while
// the error count is zero, because its checks rely on resolved numbers. The helpers share the
// description through D, so md_resolve must set it before calling them.
md_desc* D = nullptr;
md_pos at_pos;

// md_at has to come first: msg_report is given no position of its own.
void error_at(md_pos pos, int number, const char* a, const char* b = "") {
  md_at(D, pos);
  msg_report(number, a, b);
}

// ---- goals and labels ----------------------------------------------------------------

bool is_goal_name(const std::string& s) {
  // "_" is refused because child_goal reads it as a child without a goal.
  if (s.empty() || s == "_") return false;
  for (char c : s)
    if (!((c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '_')) return false;
  return true;
}

// Works in two passes, since an explicit number may be declared below a goal that has none. With
// a, b = 93 and c, the first pass reserves 93 and the second gives a 94 and c 95.
void number_goals() {
  std::set<int> used;
  for (md_goal_decl& g : D->goals) {
    if (!is_goal_name(g.name)) error_at(g.pos, MSG_MD_GOAL, g.name.c_str(), "goal names are lower case");
    if (D->goal_numbers.count(g.name)) error_at(g.pos, MSG_MD_DUPLICATE, "goal", g.name.c_str());
    D->goal_numbers[g.name] = 0;
    if (!g.is_numbered) continue;
    if (g.number < MD_GOAL_FIRST || g.number > MD_GOAL_LAST)
      error_at(g.pos, MSG_MD_GOAL, g.name.c_str(), "its number lies outside 92-343");
    else if (!used.insert(g.number).second)
      error_at(g.pos, MSG_MD_GOAL, g.name.c_str(), "its number is taken");
  }
  // Starts at 93, leaving 92 to stmt even when stmt was declared without its number, which is
  // reported below.
  int next = MD_GOAL_FIRST + 1;
  for (md_goal_decl& g : D->goals) {
    if (!g.is_numbered) {
      while (used.count(next)) next++;
      g.number = next++;
      used.insert(g.number);
      if (g.number > MD_GOAL_LAST) error_at(g.pos, MSG_MD_GOAL, g.name.c_str(), "more than 252 goals");
    }
    D->goal_numbers[g.name] = g.number;
  }
  md_pos top{0, 1};
  // The count test runs before operator[], which would otherwise insert an undeclared goal into
  // the map with number 0.
  if (D->goal_numbers.count("stmt") == 0 || D->goal_numbers["stmt"] != MD_GOAL_STMT)
    error_at(top, MSG_MD_GOAL, "stmt", "it must be declared with number 92");
  if (D->goal_numbers.count("rewrite") == 0 || D->goal_numbers["rewrite"] != MD_GOAL_REWRITE)
    error_at(top, MSG_MD_GOAL, "rewrite", "it must be declared with number 197");
}

void collect_labels() {
  for (size_t i = 0; i < D->sources.size(); i++) {
    const md_pattern_src& s = D->sources[i];
    if (s.label.empty()) continue;
    if (D->labels.count(s.label)) error_at(s.pos, MSG_MD_DUPLICATE, "label", s.label.c_str());
    // Stored as i + 1 because md_resolve puts a filler record at index 0; the label of sources[0]
    // therefore leads to patterns[1].
    D->labels[s.label] = (uint32_t)(i + 1);
  }
}

md_goal_decl* goal_decl(int number) {
  for (md_goal_decl& g : D->goals)
    if (g.number == number) return &g;
  return nullptr;
}

// A goal by name, marked as asked for unless it is the goal a pattern
// produces; 0 (after a message) when unknown.
int asked_goal(md_pos pos, const std::string& name, bool is_asked = true) {
  auto it = D->goal_numbers.find(name);
  if (it == D->goal_numbers.end()) {
    error_at(pos, MSG_MD_UNKNOWN, "goal", name.c_str());
    return 0;
  }
  // The mark is only ever added: a call for the goal a pattern produces passes false and leaves an
  // earlier mark standing. check_producers reads the marks to find goals nobody asks for.
  if (md_goal_decl* g = goal_decl(it->second)) g->is_asked |= is_asked;
  return it->second;
}

// ---- names of a pattern ----------------------------------------------------------------

int op_by_spelling(const std::string& s) {
  // The first row with this spelling wins, so table order decides between operators spelled alike.
  for (int op = 0; op < OP_COUNT; op++)
    if (s == op_table[op].spelling) return op;
  return -1;
}

uint32_t child_goal(md_pos pos, const std::string& c) {
  if (c == "_") return 0;
  if (c[0] == '@') {
    auto it = D->labels.find(c.substr(1));
    // A direct child is encoded as MD_DIRECT_BASE plus the record index, so a label on the third
    // pattern gives MD_DIRECT_BASE + 3. No goal is marked as asked for on this path.
    if (it != D->labels.end()) return MD_DIRECT_BASE + it->second;
    error_at(pos, MSG_MD_UNKNOWN, "label", c.c_str() + 1);
    return 0;
  }
  return (uint32_t)asked_goal(pos, c);
}

// Operator word and children: an operator with its children, or a chain from a goal.
void resolve_source(const md_pattern_src& s, md_pattern_rec* p) {
  // A declared goal takes precedence over an operator of the same spelling; quoting the source
  // forces the operator.
  bool is_chain = !s.is_quoted && D->goal_numbers.count(s.source);
  if (is_chain) {
    p->w[MDW_OP] = (uint32_t)asked_goal(s.pos, s.source);
    if (s.n_children >= 0) error_at(s.pos, MSG_MD_PATTERN, "a chain pattern has no children");
    return;
  }
  int op = op_by_spelling(s.source);
  if (op < 0 || (!s.is_quoted && !is_name_spelling(op))) {
    error_at(s.pos, MSG_MD_UNKNOWN, s.is_quoted ? "operator" : "goal or operator", s.source.c_str());
    return;
  }
  if (op_is_record(op)) error_at(s.pos, MSG_MD_UNKNOWN, "operator (a record keyword)", s.source.c_str());
  p->w[MDW_OP] = (uint32_t)op;
  int arity = op_is_binary(op) ? 2 : op_is_unary(op) ? 1 : 0;
  // A negative count means no parentheses were written: arity is then not checked and neither goal
  // word is filled. A binary operator written with one child is reported as 2 against 1.
  if (s.n_children >= 0 && s.n_children != arity) {
    md_at(D, s.pos);
    msg_report(MSG_MD_ARITY, s.source.c_str(), arity, s.n_children);
    return;
  }
  // Relies on the right goal word directly following the left one.
  for (int i = 0; i < s.n_children; i++) p->w[MDW_LEFT_GOAL + i] = child_goal(s.pos, s.children[i]);
}

uint32_t predicate_word(md_pos pos, const std::string& text) {
  bool negate = text[0] == '!';
  std::string name = negate ? text.substr(1) : text;
  uint32_t n = 0;
  if (name[0] >= '0' && name[0] <= '9') {
    // Numbers longer than four digits are replaced by 9999 before atoi sees them, so its result
    // cannot overflow.
    n = name.size() <= 4 ? (uint32_t)atoi(name.c_str()) : 9999;
    if (n < 1 || n > (uint32_t)MD_PRED_COUNT) n = 0;
  } else {
    for (int i = 1; i <= MD_PRED_COUNT; i++)
      if (name == md_preds[i].name) n = (uint32_t)i;
  }
  if (!n) error_at(pos, MSG_MD_UNKNOWN, "predicate", name.c_str());
  // Negation is a flag beside the number: "!12" becomes 12 | MD_PRED_NEGATE.
  return n | (negate ? MD_PRED_NEGATE : 0);
}

// A register, class, "mem" or "none" for a class word.
uint32_t register_word(md_pos pos, const std::string& name, bool allow_class) {
  // 0 stands for no register or class, and later checks test the word against it.
  if (name.empty() || name == "none") return 0;
  for (int r = 1; r <= REG_LAST; r++)
    if (name == md_reg_name(r)) return (uint32_t)r;
  if (allow_class)
    for (int c = REG_CLASS_FIRST; c <= REG_MEMORY; c++)
      if (name == md_class_names[c - REG_CLASS_FIRST]) return (uint32_t)c;
  error_at(pos, MSG_MD_UNKNOWN, allow_class ? "register or class" : "register", name.c_str());
  return 0;
}

uint32_t named_value(md_pos pos, const char* what, const md_name_value* table, size_t n, const std::string& name) {
  for (size_t i = 0; i < n; i++)
    if (name == table[i].name) return table[i].value;
  error_at(pos, MSG_MD_UNKNOWN, what, name.c_str());
  return 0;
}

void resolve_attributes(const md_pattern_src& s, md_pattern_rec* p) {
  for (const std::string& m : s.modes) {
    // Index 0 doubles as "not found", so slot 0 of the mode table cannot be named. A mode found at
    // index 3 sets bit 3, adding 8 to the word.
    int bit = 0;
    for (int i = 0; i < MD_MODE_COUNT; i++)
      if (md_mode_names[i][0] && m == md_mode_names[i]) bit = i;
    if (!bit) error_at(md_key_pos(s, MA_MODES), MSG_MD_UNKNOWN, "mode", m.c_str());
    p->w[MDW_MODES] |= bit ? 1u << bit : 0;
  }
  for (size_t i = 0; i < s.preds.size() && i < 2; i++) p->w[MDW_PRED1 + i] = predicate_word(md_key_pos(s, MA_PRED), s.preds[i]);
  // One index walks three parallel orders: the MA_ key bits from MA_LEFT, the classes array, and
  // the record words from MDW_LEFT_CLASS. All must stay left, right, result, scratch.
  for (int i = 0; i < 4; i++) p->w[MDW_LEFT_CLASS + i] = register_word(md_key_pos(s, MA_LEFT << i), s.classes[i], true);
  for (const std::string& c : s.clobbers) {
    uint32_t r = register_word(md_key_pos(s, MA_CLOBBER), c, true);
    // Clobbers are collected as a union of cell masks, not as register numbers; a class
    // contributes the cells of its table row, and a word above REG_CLASS_LAST contributes nothing.
    p->w[MDW_CLOBBER] |= r <= (uint32_t)REG_CLASS_LAST ? (r <= (uint32_t)REG_LAST ? reg_table[r].cells
                                                         : reg_class_table[r - REG_CLASS_FIRST].cells) : 0;
  }
  uint32_t kind = s.kind.empty() ? MDK_NONE
                                 : named_value(md_key_pos(s, MA_KIND), "kind", md_kind_names, std::size(md_kind_names), s.kind);
  uint32_t flags = 0;
  for (const std::string& f : s.flags)
    flags |= named_value(md_key_pos(s, MA_FLAGS), "flag", md_flag_names, std::size(md_flag_names), f);
  // Kind and flags share one word; check_record separates the kind again with MDK_MASK.
  p->w[MDW_FLAGS] = kind | flags;
}

// ---- whole-description checks ----------------------------------------------------------------

void check_producers() {
  std::set<int> produced;
  for (size_t i = 1; i < D->patterns.size(); i++) produced.insert(D->patterns[i].goal);
  for (size_t i = 1; i < D->patterns.size(); i++) {
    const md_pattern_rec& p = D->patterns[i];
    // A non-chain puts 0 in the first slot, which falls below MD_GOAL_FIRST and is skipped, as is
    // the 0 of an "_" child.
    uint32_t asked[3] = {md_is_chain(p.w) ? p.w[MDW_OP] : 0, p.w[MDW_LEFT_GOAL], p.w[MDW_RIGHT_GOAL]};
    for (uint32_t g : asked)
      if (g >= (uint32_t)MD_GOAL_FIRST && g <= (uint32_t)MD_GOAL_LAST && !produced.count((int)g))
        error_at(p.pos, MSG_MD_NO_PRODUCER, goal_decl((int)g)->name.c_str());
  }
  // stmt and rewrite are exempt: no pattern has to ask for them.
  for (const md_goal_decl& g : D->goals)
    if (!g.is_asked && g.number != MD_GOAL_STMT && g.number != MD_GOAL_REWRITE) {
      md_at(D, g.pos);
      msg_report(MSG_MD_UNUSED_GOAL, g.name.c_str());
    }
}

// Chain edges goal -> source goal; a cycle would label a node for ever.
void check_chain_cycles() {
  std::map<int, std::vector<int>> edges;
  for (size_t i = 1; i < D->patterns.size(); i++)
    if (md_is_chain(D->patterns[i].w)) edges[D->patterns[i].goal].push_back((int)D->patterns[i].w[MDW_OP]);
  // Depth-first search with an explicit stack. For a <- b and b <- a, the walk marks a, then b,
  // and meets a again with state 1, which is the cycle. A goal in state 2 may be reached by
  // several routes without being one.
  std::map<int, int> state;   // 1 on the path, 2 done
  std::vector<std::pair<int, size_t>> stack;
  for (auto& [start, _] : edges) {
    if (state[start]) continue;
    stack.push_back({start, 0});
    state[start] = 1;
    while (!stack.empty()) {
      auto& [g, next] = stack.back();
      // May insert an empty list for a goal without chains while the outer loop iterates over
      // edges. That works because std::map keeps iterators and references valid on insertion; an
      // unordered map could rehash here.
      std::vector<int>& out = edges[g];
      if (next == out.size()) {
        state[g] = 2;
        stack.pop_back();
        continue;
      }
      // The position advances inside the stack entry before any push, since push_back may move the
      // entries and leave g and next dangling.
      int h = out[next++];
      if (state[h] == 1) {
        md_goal_decl* decl = goal_decl(h);
        error_at(decl ? decl->pos : md_pos{}, MSG_MD_CHAIN_CYCLE, decl ? decl->name.c_str() : "?");
        return;
      }
      if (!state[h]) {
        state[h] = 1;
        stack.push_back({h, 0});
      }
    }
  }
}

// Matches anywhere in the text, so a register name inside a longer word counts too.
bool names_register(const std::string& s) {
  for (size_t i = 0; i < s.size(); i++) {
    if (strchr("GXY", s[i])) return true;
    for (int r = 1; r <= REG_LAST; r++)
      if (s.compare(i, strlen(reg_table[r].name), reg_table[r].name) == 0) return true;
  }
  return false;
}

// 0 passes, so a pattern that asks for no result or scratch class is not faulted.
bool is_choosable(uint32_t cls) {
  return !(cls == 49 || cls == 51 || cls == 52 || cls == 54 || cls == 57);
}

// What the matcher relies on in one record.
void check_record(const md_pattern_rec& p) {
  const uint32_t* w = p.w;
  uint32_t kind = w[MDW_FLAGS] & MDK_MASK;
  // A chain counts as having a left side because its source goal takes that place; an "_" child
  // does not count, its goal word being 0.
  bool has_left = md_is_chain(w) || w[MDW_LEFT_GOAL];
  bool has_right = w[MDW_RIGHT_GOAL] != 0;
  auto fault = [&](const char* what) { error_at(p.pos, MSG_MD_PATTERN, what); };
  if (kind == MDK_OWN && (w[MDW_RESULT_CLASS] == 0 || w[MDW_RESULT_CLASS] > (uint32_t)REG_CLASS_LAST))
    fault("kind own needs a result register or class");
  if (kind == MDK_REG && !md_is_chain(w) && w[MDW_OP] != (uint32_t)OP_ID && w[MDW_OP] != (uint32_t)OP_REG)
    fault("kind reg is only for ID, REG or a chain");
  if (kind == MDK_LEFT && !has_left) fault("kind left needs a left child or a chain");
  if (kind == MDK_RIGHT && !has_right) fault("kind right needs a right child");
  if ((w[MDW_FLAGS] & (MDF_REUSE_LEFT | MDF_LEFT_VALUE)) && !has_left)
    fault("reuse_left and left_value need a left child or a chain");
  if ((w[MDW_FLAGS] & (MDF_RIGHT_VALUE | MDF_RIGHT_LOC_VALUE)) && !has_right)
    fault("right_value and right_loc_value need a right child");
  if (kind == MDK_NAMED) {
    bool named = false;
    for (const std::string& s : p.strings) named = named || names_register(s);
    if (!named) fault("kind named needs an operand string that names a register");
  }
  if (!is_choosable(w[MDW_RESULT_CLASS]) || !is_choosable(w[MDW_SCRATCH_CLASS]))
    fault("a result or scratch class without a register of allreg or memory can never be chosen");
  if (p.goal == MD_GOAL_REWRITE) {
    // Covers the four class words and the clobber mask, which must stay adjacent; each nonzero
    // word gives its own message.
    for (int i = MDW_LEFT_CLASS; i <= MDW_CLOBBER; i++)
      if (w[i]) fault("a rewrite pattern has no registers, classes or clobbers");
    if (kind != MDK_NONE) fault("a rewrite pattern has kind none");
  }
}

// An earlier pattern with the same goal, operator and children and no tests always wins.
void check_shadowing() {
  // Holds unconditional patterns only, as one with a test may be refused and let a later one
  // through. Given a pattern with modes, then two equal ones without tests, only the third is
  // reported, against the line of the second.
  std::map<std::vector<uint32_t>, const md_pattern_rec*> seen;
  for (size_t i = 1; i < D->patterns.size(); i++) {
    const md_pattern_rec& p = D->patterns[i];
    std::vector<uint32_t> key{(uint32_t)p.goal, p.w[MDW_OP], p.w[MDW_LEFT_GOAL], p.w[MDW_RIGHT_GOAL]};
    auto it = seen.find(key);
    if (it != seen.end()) {
      md_at(D, p.pos);
      msg_report(MSG_MD_SHADOWED, (int)it->second->pos.line);
      continue;
    }
    const uint32_t* w = p.w;
    bool is_unconditional = !w[MDW_MODES] && !w[MDW_PRED1] && !w[MDW_PRED2] && !w[MDW_CLOBBER] &&
                            !w[MDW_RESULT_CLASS] && !w[MDW_SCRATCH_CLASS] && !w[MDW_LEFT_CLASS] &&
                            !w[MDW_RIGHT_CLASS] && !(w[MDW_FLAGS] & MDF_REUSE_LEFT);
    // The pointer stays valid because D->patterns does not grow during this check.
    if (is_unconditional) seen[key] = &p;
  }
}

}  // namespace

// Tells whether an operator may be written without quotes: one with an empty spelling, or with
// anything but letters in it, may not.
bool is_name_spelling(int op) {
  const char* s = op_table[op].spelling;
  if (!*s) return false;
  for (; *s; s++)
    if (!((*s >= 'A' && *s <= 'Z') || (*s >= 'a' && *s <= 'z'))) return false;
  return true;
}

void md_resolve(md_desc* d) {
  D = d;
  number_goals();
  collect_labels();
  // The filler keeps index 0 free and makes record i + 1 belong to source i, as collect_labels
  // assumed.
  d->patterns.assign(1, md_pattern_rec{});
  if (d->sources.size() >= MD_PATTERNS_MAX) {
    error_at(md_pos{0, 1}, MSG_MD_CAPACITY, "more than 32766 patterns");
    return;
  }
  for (const md_pattern_src& s : d->sources) {
    md_pattern_rec p;
    p.pos = s.pos;
    p.label = s.label;
    // Passes false because producing a goal is not a request for it.
    p.goal = asked_goal(s.pos, s.goal, false);
    resolve_source(s, &p);
    resolve_attributes(s, &p);
    p.tpl = s.tpl;
    p.trail = s.trail;
    p.strings = s.strings;
    p.tpl_pos = md_key_pos(s, MA_TPL);
    p.trail_pos = md_key_pos(s, MA_TRAIL);
    p.str_pos = md_key_pos(s, MA_STR);
    p.w[MDW_N_STRINGS] = (uint32_t)p.strings.size();
    d->patterns.push_back(p);
  }
  // Past this point goal words refer to declared goals; check_producers dereferences the result of
  // goal_decl without a null test.
  if (msg_error_count()) return;
  check_producers();
  check_chain_cycles();
  for (size_t i = 1; i < d->patterns.size(); i++) {
    const md_pattern_rec& p = d->patterns[i];
    check_record(p);
    if (p.goal == MD_GOAL_REWRITE) {
      // Comparing the count around md_check_rewrite keeps texts it has just refused away from the
      // intermediate-code reader, while errors from other patterns do not stop this one from being
      // read.
      uint32_t errors = msg_error_count();
      md_check_rewrite(d, p);
      if (msg_error_count() == errors) md_read_rewrite(d, p);
      continue;
    }
    md_check_template(d, p, p.tpl.c_str(), p.tpl_pos, false);
    md_check_template(d, p, p.trail.c_str(), p.trail_pos, false);
    for (const std::string& s : p.strings) md_check_template(d, p, s.c_str(), p.str_pos, true);
  }
  check_shadowing();
}
