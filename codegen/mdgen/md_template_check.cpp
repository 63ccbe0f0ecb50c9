// Checking the texts of a pattern: instruction templates and operand strings
// through the same lexer the expander uses (template_lex.h), so a text the
// generator accepts is one the expander understands; every instruction a
// template writes against the instruction table (pic18_isa.h): its mnemonic
// and how many operands it has; and the two texts of a
// rewrite pattern: its template must be declaration records ("[v ...") and
// its operand string one expression in the prefix form of the intermediate
// code, built from operators the reader knows.
#include <cstring>

#include "mdgen.h"
#include "msg.h"
#include "msg_numbers.h"
#include "pic18_isa.h"
#include "template_lex.h"

namespace {

// The text as a message can show it: line ends and tabs spelled as escapes.
std::string shown(const char* text) {
  std::string out;
  for (const char* s = text; *s; s++) {
    switch (*s) {
      case '\n': out += "\\n"; break;
      case '\t': out += "\\t"; break;
      case '\r': out += "\\r"; break;
      case '\b': out += "\\b"; break;
      default: out.push_back(*s);
    }
  }
  return out;
}

void report(const md_desc* d, md_pos pos, const char* text, const char* what, bool is_warning) {
  md_at(d, pos);
  msg_report(is_warning ? MSG_MD_TEMPLATE_WARNING : MSG_MD_TEMPLATE, shown(text).c_str(), what);
}

// Spelling of an input operator (0-76) or -1.
int input_op(const std::string& t) {
  for (int op = 1; op < OP_INPUT_COUNT; op++)
    if (t == op_table[op].spelling) return op;
  return -1;
}

struct prefix_reader {
  std::vector<std::string> tokens;
  size_t next = 0;
  int own_arity = -1;     // arity of the pattern's operator (for O9N and Q9N)
  const char* fault = nullptr;
};

// A token of punctuation only: an operator spelling, or none the reader knows.
bool is_punctuation(const std::string& t) {
  for (char c : t)
    if ((c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '_' || c == '`')
      return false;
  return true;
}

int arity_of(int op) { return op_is_binary(op) ? 2 : op_is_unary(op) ? 1 : 0; }

// expression = operator expression... | leaf ; false when the text ends early.
bool read_prefix(prefix_reader* r, int depth) {
  if (depth > 200) return (r->fault = "an expression nested too deep"), false;
  if (r->next >= r->tokens.size()) return (r->fault = "the expression ends early"), false;
  const std::string& t = r->tokens[r->next++];
  int n = 0;
  int op = input_op(t);
  if (op >= 0) {
    if (op_is_record(op)) return (r->fault = "a record keyword inside the expression"), false;
    n = arity_of(op);
  } else if (t.size() == 3 && (t[0] == 'O' || t[0] == 'Q') && t[1] == '9' && t[2] == 'N') {
    n = r->own_arity;
  } else if (t.size() >= 1 && (t[0] == 'O' || t[0] == 'Q') && t.back() != 'N' && strchr("LR", t.back())) {
    return true;   // a child's operator: its arity is not known here
  } else if (is_punctuation(t)) {
    return (r->fault = "an operator the reader does not know"), false;
  }
  for (int i = 0; i < n; i++)
    if (!read_prefix(r, depth + 1)) return false;
  return true;
}

std::vector<std::string> split_blanks(const std::string& s) {
  std::vector<std::string> out;
  std::string cur;
  for (char c : s) {
    if (c == ' ' || c == '\t' || c == '\n') {
      if (!cur.empty()) out.push_back(cur);
      cur.clear();
    } else {
      cur.push_back(c);
    }
  }
  if (!cur.empty()) out.push_back(cur);
  return out;
}

// ---- the instructions a template writes ----

// Escapes that, first on a line, write nothing or whole lines of their own
// (bank selection, markers, the erratum word), so the line's own text follows.
bool writes_no_mnemonic(const tpl_escape& e) {
  if (e.letter == 'V' && e.alternate != 0) return true;   // V+ / V-: the line once per part
  return tpl_escape_traits(e.letter, e.number) & TPL_ESC_PREFIX;
}

// Escapes that may add one operand: ",c" after a file operand.
bool may_add_operand(const tpl_escape& e) { return tpl_escape_traits(e.letter, e.number) & TPL_ESC_SUFFIX; }

bool is_mnemonic_char(char c) {
  return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '*' || c == '+' ||
         c == '-' || c == '_';
}

// One instruction line as read: its mnemonic, and the least and most operands it can have.
struct insn_line {
  enum { START, WORD, OPERANDS, COMMENT, SKIP } state = START;
  std::string mnemonic;
  bool has_operand = false;
  int commas = 0, extra = 0, depth = 0;
};

void check_line(const md_desc* d, md_pos pos, const char* text, const insn_line& l) {
  if (l.state == insn_line::START || l.state == insn_line::SKIP) return;
  std::string lower;
  for (char c : l.mnemonic) lower.push_back(c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c);
  const isa_row* row = isa_row_of(lower.c_str());
  if (!row) return report(d, pos, text, ("unknown instruction \"" + l.mnemonic + "\"").c_str(), false);
  int least = 0, most = 0;
  isa_operand_counts(row->form, &least, &most);
  int n = l.has_operand ? l.commas + 1 : 0;
  if (n + l.extra < least || n > most) {
    std::string what = lower + " takes " + std::to_string(least) + (least == most ? "" : " to " + std::to_string(most)) +
                       (most == 1 ? " operand" : " operands") + ", not " + std::to_string(n) +
                       (l.extra ? " or " + std::to_string(n + l.extra) : "");
    report(d, pos, text, what.c_str(), false);
  }
}

// A character of an instruction line: the mnemonic up to a blank, then operands counted at the commas
// outside parentheses. A label (a colon after the word), a directive ('#') or a mnemonic an escape writes
// leaves the line unchecked.
void read_char(insn_line* l, char c) {
  switch (l->state) {
    case insn_line::START:
      if (c == '\t') return;
      if (is_mnemonic_char(c) && c != '*' && c != '+' && c != '-') {
        l->state = insn_line::WORD;
        l->mnemonic.push_back(c);
      } else {
        l->state = insn_line::SKIP;
      }
      return;
    case insn_line::WORD:
      if (c == '\t') l->state = insn_line::OPERANDS;
      else if (c == ';') l->state = insn_line::COMMENT;
      else if (is_mnemonic_char(c)) l->mnemonic.push_back(c);
      else l->state = insn_line::SKIP;
      return;
    case insn_line::OPERANDS:
      if (c == '\t') return;
      if (c == ';') {   // a comment (written as a back-quote)
        l->state = insn_line::COMMENT;
        return;
      }
      if (c == '(') l->depth++;
      if (c == ')') l->depth--;
      if (c == ',' && l->depth == 0) l->commas++;
      l->has_operand = true;
      return;
    case insn_line::COMMENT: case insn_line::SKIP: return;
  }
}

void read_escape(insn_line* l, const tpl_escape& e) {
  if (l->state == insn_line::START) {
    if (!writes_no_mnemonic(e)) l->state = insn_line::SKIP;
  } else if (l->state == insn_line::WORD) {
    l->state = insn_line::SKIP;   // the mnemonic goes on in an escape ("bOL")
  } else if (l->state == insn_line::OPERANDS) {
    if (may_add_operand(e)) l->extra++;
    else l->has_operand = true;
  }
}

void check_instructions(const md_desc* d, md_pos pos, const char* text) {
  insn_line l;
  tpl_token t;
  for (uint32_t at = 0;;) {
    at = tpl_lex(text, at, &t);
    switch (t.kind) {
      case TPL_CHAR: read_char(&l, t.ch); break;
      case TPL_BLANK: read_char(&l, '\t'); break;
      case TPL_ESCAPE: read_escape(&l, t.esc); break;
      case TPL_BAD: l.state = insn_line::SKIP; break;
      case TPL_NEWLINE: case TPL_CR:
        check_line(d, pos, text, l);
        l = insn_line();
        break;
      case TPL_BACKSPACE: break;
      default:   // the end, or a terminator
        return check_line(d, pos, text, l);
    }
  }
}

}  // namespace

void md_check_template(const md_desc* d, const md_pattern_rec& p, const char* text, md_pos pos,
                       bool is_operand_string) {
  if (!*text) return;
  tpl_report r;
  tpl_check(text, TPL_ASSEMBLY, &r);
  for (int i = 0; i < r.n_problems; i++) report(d, pos, text, r.problems[i].message, r.problems[i].is_warning);
  bool is_chain = md_is_chain(p.w);
  if (r.uses.right && !p.w[MDW_RIGHT_GOAL] && !is_chain)
    report(d, pos, text, "R selects a right child the pattern does not label", false);
  tpl_token t;
  for (uint32_t at = 0; (at = tpl_lex(text, at, &t)), t.kind != TPL_END;) {
    bool is_own = t.kind == TPL_ESCAPE && t.esc.selector && strchr("NDSH", t.esc.selector);
    if (is_own && t.esc.letter == 'X' && !p.w[MDW_RESULT_CLASS])
      report(d, pos, text, "X of this element without a result class", false);
    if (is_own && t.esc.letter == 'Y' && !p.w[MDW_SCRATCH_CLASS])
      report(d, pos, text, "Y of this element without a scratch class", false);
  }
  if (is_operand_string && r.uses.repeats) report(d, pos, text, "V+ or V- in an operand string", false);
  if (!is_operand_string && !tpl_has_error(&r)) check_instructions(d, pos, text);
}

void md_check_rewrite(const md_desc* d, const md_pattern_rec& p) {
  auto fault_at = [&](md_pos pos, const char* what) {
    md_at(d, pos);
    msg_report(MSG_MD_REWRITE, what);
  };
  auto fault = [&](const char* what) { fault_at(p.str_pos, what); };
  if (!p.tpl.empty()) {
    std::vector<std::string> words = split_blanks(p.tpl);
    for (size_t i = 0; i < words.size(); i++)
      if (words[i][0] == '[' && words[i] != "[v") fault_at(p.tpl_pos, "its template may hold only [v declarations");
    if (words.empty() || words[0] != "[v") fault_at(p.tpl_pos, "its template must start with a [v declaration");
  }
  if (p.strings.size() > 1) fault("it has one replacement expression");
  if (p.strings.empty()) return;
  prefix_reader r;
  r.tokens = split_blanks(p.strings[0]);
  r.own_arity = p.w[MDW_OP] < (uint32_t)OP_COUNT ? arity_of((int)p.w[MDW_OP]) : 0;
  if (!read_prefix(&r, 0))
    fault(r.fault);
  else if (r.next != r.tokens.size())
    fault("text after the replacement expression");
}
