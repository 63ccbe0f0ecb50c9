// Reading a machine description: a line-oriented text in which "#" starts a
// comment, declarations and pattern heads stand in column 0 and a pattern's
// attributes on the indented lines below it. An indented line that does not
// begin with an attribute name continues the attribute above it (more
// strings of a template, more flags). Set heads ({"/", "%"}) become one
// pattern per member here; names are resolved later (md_check.cpp).
//
//   description = { include | goal | pattern } ;
//   include   = "include" STRING ;
//   goal      = "goal" NAME [ "=" NUMBER ] [ STRING ] ;
//   pattern   = [ "[" LABEL "]" ] NAME "<-" source { NEWLINE INDENT attribute } ;
//   source    = ops [ "(" child [ "," child ] ")" ] | NAME ;
//   ops       = op | "{" op { "," op } "}" ;      op = STRING | NAME ;
//   child     = NAME | "_" | "@" LABEL ;
#include <cstdio>
#include <cstring>

#include "mdgen.h"
#include "msg_numbers.h"
#include "msg.h"
#include "os.h"

namespace {

enum tok_kind { T_END, T_NAME, T_NUMBER, T_STRING, T_PUNCT };

struct token {
  tok_kind kind = T_END;
  std::string text;          // name, digits, string contents or punctuation
};

struct reader {
  md_desc* d;
  md_pos pos;
  std::vector<md_pattern_src> open;    // patterns of the current head (a set gives several)
  std::string attr;                    // attribute being collected
  std::vector<token> attr_tokens;
  md_pos attr_pos;
  int depth = 0;                       // include nesting
  std::vector<std::string> open_files; // the files being read, outermost first
};

void syntax(reader* r, const char* what) {
  md_at(r->d, r->pos);
  msg_report(MSG_MD_SYNTAX, what);
}

// Reads one string body after its opening quote; false on a bad escape or a missing end.
bool lex_string(reader* r, const char*& s, std::string* out) {
  while (*s && *s != '"') {
    char c = *s++;
    if (c != '\\') {
      out->push_back(c);
      continue;
    }
    static const char from[] = "tnrb\\\"";
    static const char to[] = "\t\n\r\b\\\"";
    const char* at = *s ? strchr(from, *s) : nullptr;
    if (!at) {
      syntax(r, "bad escape in a string");
      return false;
    }
    out->push_back(to[at - from]);
    s++;
  }
  if (*s != '"') {
    syntax(r, "string without its closing quote");
    return false;
  }
  s++;
  return true;
}

bool is_name_start(char c) { return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || c == '_'; }
bool is_name_char(char c) { return is_name_start(c) || (c >= '0' && c <= '9'); }

// Splits a line (comment already cut) into tokens; false after a lexical fault.
bool lex_line(reader* r, const char* s, std::vector<token>* out) {
  for (;;) {
    while (*s == ' ' || *s == '\t') s++;
    if (!*s) return true;
    token t;
    if (*s == '"') {
      s++;
      t.kind = T_STRING;
      if (!lex_string(r, s, &t.text)) return false;
    } else if (is_name_start(*s)) {
      t.kind = T_NAME;
      while (is_name_char(*s)) t.text.push_back(*s++);
    } else if (*s >= '0' && *s <= '9') {
      t.kind = T_NUMBER;
      while (*s >= '0' && *s <= '9') t.text.push_back(*s++);
    } else if (s[0] == '<' && s[1] == '-') {
      t.kind = T_PUNCT;
      t.text = "<-";
      s += 2;
    } else if (strchr("[](){},=!@", *s)) {
      t.kind = T_PUNCT;
      t.text = std::string(1, *s++);
    } else {
      syntax(r, "a character that starts no token");
      return false;
    }
    out->push_back(t);
  }
}

// The line without its comment: "#" outside a string.
std::string cut_comment(const std::string& line) {
  bool in_string = false;
  for (size_t i = 0; i < line.size(); i++) {
    char c = line[i];
    if (in_string && c == '\\' && i + 1 < line.size()) {
      i++;
      continue;
    }
    if (c == '"') in_string = !in_string;
    if (c == '#' && !in_string) return line.substr(0, i);
  }
  return line;
}

bool is_punct(const std::vector<token>& t, size_t i, const char* p) {
  return i < t.size() && t[i].kind == T_PUNCT && t[i].text == p;
}

// A comma-separated list of names (or strings, for register names such as "btemp+1").
bool name_list(reader* r, const std::vector<token>& t, std::vector<std::string>* out, bool allow_bang) {
  size_t i = 0;
  while (i < t.size()) {
    std::string item;
    if (allow_bang && is_punct(t, i, "!")) item = "!", i++;
    if (i >= t.size() || (t[i].kind != T_NAME && t[i].kind != T_NUMBER && t[i].kind != T_STRING)) {
      syntax(r, "a name was expected");
      return false;
    }
    out->push_back(item + t[i++].text);
    if (i < t.size() && !is_punct(t, i++, ",")) {
      syntax(r, "names are separated by commas");
      return false;
    }
  }
  if (out->empty()) syntax(r, "a name was expected");
  return !out->empty();
}

// Strings joined when adjacent, lists separated by commas.
bool string_list(reader* r, const std::vector<token>& t, std::vector<std::string>* out) {
  out->push_back("");
  bool has_text = false;
  for (size_t i = 0; i < t.size(); i++) {
    if (t[i].kind == T_STRING) {
      out->back() += t[i].text;
      has_text = true;
    } else if (is_punct(t, i, ",") && has_text) {
      out->push_back("");
      has_text = false;
    } else {
      syntax(r, "a string was expected");
      return false;
    }
  }
  if (!has_text) syntax(r, "a string was expected");
  return has_text;
}

struct attr_row {
  const char* name;
  uint32_t key;
};
const attr_row attr_table[] = {
    {"modes", MA_MODES},   {"pred", MA_PRED},     {"left", MA_LEFT},       {"right", MA_RIGHT},
    {"result", MA_RESULT}, {"scratch", MA_SCRATCH}, {"clobber", MA_CLOBBER}, {"kind", MA_KIND},
    {"flags", MA_FLAGS},   {"tpl", MA_TPL},       {"trail", MA_TRAIL},     {"str", MA_STR},
};

uint32_t attr_key(const std::string& name) {
  for (const attr_row& a : attr_table)
    if (name == a.name) return a.key;
  return 0;
}

// Stores one finished attribute into every pattern of the current head.
void apply_attribute(reader* r, md_pattern_src* p) {
  const std::vector<token>& t = r->attr_tokens;
  uint32_t key = attr_key(r->attr);
  if (p->keys & key) {
    md_at(r->d, r->attr_pos);
    msg_report(MSG_MD_DUPLICATE, "attribute", r->attr.c_str());
    return;
  }
  p->keys |= key;
  p->key_pos[__builtin_ctz(key)] = r->attr_pos;
  std::vector<std::string> names;
  switch (key) {
    case MA_MODES: name_list(r, t, &p->modes, false); break;
    case MA_PRED:
      if (name_list(r, t, &p->preds, true) && p->preds.size() > 2) syntax(r, "more than two predicates");
      break;
    case MA_LEFT: case MA_RIGHT: case MA_RESULT: case MA_SCRATCH:
      if (name_list(r, t, &names, false) && names.size() != 1) syntax(r, "one register or class was expected");
      if (!names.empty()) p->classes[key == MA_LEFT ? 0 : key == MA_RIGHT ? 1 : key == MA_RESULT ? 2 : 3] = names[0];
      break;
    case MA_CLOBBER: name_list(r, t, &p->clobbers, false); break;
    case MA_KIND:
      if (name_list(r, t, &names, false) && names.size() != 1) syntax(r, "one kind was expected");
      if (!names.empty()) p->kind = names[0];
      break;
    case MA_FLAGS: name_list(r, t, &p->flags, false); break;
    case MA_TPL: case MA_TRAIL:
      if (string_list(r, t, &names) && names.size() != 1) syntax(r, "a template is one string");
      if (!names.empty()) (key == MA_TPL ? p->tpl : p->trail) = names[0];
      (key == MA_TPL ? p->has_tpl : p->has_trail) = true;
      break;
    case MA_STR:
      if (string_list(r, t, &p->strings) && p->strings.size() > (size_t)MD_STRINGS_MAX)
        syntax(r, "more than three operand strings");
      break;
  }
}

void finish_attribute(reader* r) {
  if (r->attr.empty()) return;
  md_pos keep = r->pos;
  r->pos = r->attr_pos;
  for (md_pattern_src& p : r->open) apply_attribute(r, &p);
  r->pos = keep;
  r->attr.clear();
  r->attr_tokens.clear();
}

void finish_head(reader* r) {
  finish_attribute(r);
  for (md_pattern_src& p : r->open) r->d->sources.push_back(p);
  r->open.clear();
}

// child = NAME | "_" | "@" LABEL
bool read_child(reader* r, const std::vector<token>& t, size_t* i, std::string* out) {
  std::string prefix;
  if (is_punct(t, *i, "@")) prefix = "@", (*i)++;
  if (*i >= t.size() || t[*i].kind != T_NAME) {
    syntax(r, "a child goal was expected");
    return false;
  }
  *out = prefix + t[(*i)++].text;
  return true;
}

// source = ops [ "(" child [ "," child ] ")" ] | NAME
void read_pattern_head(reader* r, const std::vector<token>& t) {
  size_t i = 0;
  md_pattern_src base;
  base.pos = r->pos;
  if (is_punct(t, 0, "[")) {
    if (t.size() < 3 || t[1].kind != T_NAME || !is_punct(t, 2, "]")) return syntax(r, "a label is written [name]");
    base.label = t[1].text;
    i = 3;
  }
  if (i >= t.size() || t[i].kind != T_NAME || !is_punct(t, i + 1, "<-")) return syntax(r, "a pattern head is goal <- source");
  base.goal = t[i].text;
  i += 2;
  std::vector<token> ops;
  if (is_punct(t, i, "{")) {
    i++;
    while (i < t.size() && (t[i].kind == T_STRING || t[i].kind == T_NAME)) {
      ops.push_back(t[i++]);
      if (is_punct(t, i, ",")) i++;
    }
    if (!is_punct(t, i, "}") || ops.empty()) return syntax(r, "an operator set is {op, op, ...}");
    i++;
  } else if (i < t.size() && (t[i].kind == T_STRING || t[i].kind == T_NAME)) {
    ops.push_back(t[i++]);
  } else {
    return syntax(r, "an operator or goal was expected after <-");
  }
  if (is_punct(t, i, "(")) {
    i++;
    base.n_children = 0;
    while (base.n_children < 2 && read_child(r, t, &i, &base.children[base.n_children])) {
      base.n_children++;
      if (!is_punct(t, i, ",")) break;
      i++;
    }
    if (!is_punct(t, i, ")")) return syntax(r, "children are written (goal, goal)");
    i++;
  }
  if (i != t.size()) return syntax(r, "text after the pattern head");
  for (const token& op : ops) {
    md_pattern_src p = base;
    p.source = op.text;
    p.is_quoted = op.kind == T_STRING;
    r->open.push_back(p);
    base.label.clear();   // a label names the first pattern of a set
  }
}

// goal = "goal" NAME [ "=" NUMBER ] [ STRING ]
void read_goal(reader* r, const std::vector<token>& t) {
  md_goal_decl g;
  g.pos = r->pos;
  size_t i = 1;
  if (i >= t.size() || t[i].kind != T_NAME) return syntax(r, "a goal is declared as goal name [= number]");
  g.name = t[i++].text;
  if (is_punct(t, i, "=")) {
    if (i + 1 >= t.size() || t[i + 1].kind != T_NUMBER) return syntax(r, "a goal number was expected");
    g.number = atoi(t[i + 1].text.c_str());
    g.is_numbered = true;
    if (t[i + 1].text.size() > 6) g.number = 999999;
    i += 2;
  }
  if (i < t.size() && t[i].kind == T_STRING) i++;
  if (i != t.size()) return syntax(r, "text after the goal declaration");
  r->d->goals.push_back(g);
}

bool read_file(reader* r, const std::string& path, const std::string& name);

// A path written in a file, taken relative to that file's folder.
std::string relative_to(const std::string& from, const std::string& path) {
  size_t slash = from.find_last_of('/');
  return path[0] == '/' || slash == std::string::npos ? path : from.substr(0, slash + 1) + path;
}

void read_include(reader* r, const std::vector<token>& t, const std::string& from) {
  if (t.size() != 2 || t[1].kind != T_STRING || t[1].text.empty()) return syntax(r, "include \"file\" was expected");
  std::string path = relative_to(from, t[1].text);
  std::string name = relative_to(r->d->names[r->pos.file], t[1].text);
  if (r->depth >= 16) return syntax(r, "includes nested deeper than 16");
  for (const std::string& f : r->open_files)
    if (f == path) return syntax(r, "a file includes itself");
  md_pos keep = r->pos;
  r->depth++;
  if (!read_file(r, path, name)) {
    r->pos = keep;
    md_at(r->d, keep);
    msg_report(MSG_MD_CANT_OPEN, path.c_str());
  }
  r->depth--;
  r->pos = keep;
}

// An indented line: a new attribute, or more of the one above.
void read_indented(reader* r, std::vector<token>& t) {
  if (r->open.empty()) return syntax(r, "an indented line outside a pattern");
  if (t[0].kind == T_NAME && attr_key(t[0].text)) {
    finish_attribute(r);
    r->attr = t[0].text;
    r->attr_pos = r->pos;
    r->attr_tokens.assign(t.begin() + 1, t.end());
    return;
  }
  // More strings of a string attribute, or more names after a trailing comma.
  bool is_more_strings = t[0].kind == T_STRING && (r->attr == "tpl" || r->attr == "trail" || r->attr == "str");
  bool is_more_names = !r->attr_tokens.empty() && r->attr_tokens.back().kind == T_PUNCT &&
                       r->attr_tokens.back().text == ",";
  if (r->attr.empty() || !(is_more_strings || is_more_names)) {
    md_at(r->d, r->pos);
    msg_report(MSG_MD_UNKNOWN, "attribute", t[0].text.c_str());
    return;
  }
  r->attr_tokens.insert(r->attr_tokens.end(), t.begin(), t.end());
}

void read_line(reader* r, const std::string& raw, const std::string& path) {
  std::string line = cut_comment(raw);
  if (!line.empty() && line.back() == '\r') line.pop_back();
  std::vector<token> t;
  if (!lex_line(r, line.c_str(), &t) || t.empty()) return;
  if (line[0] == ' ' || line[0] == '\t') return read_indented(r, t);
  finish_head(r);
  if (t[0].kind == T_NAME && t[0].text == "include") return read_include(r, t, path);
  if (t[0].kind == T_NAME && t[0].text == "goal") return read_goal(r, t);
  read_pattern_head(r, t);
}

bool read_file(reader* r, const std::string& path, const std::string& name) {
  unsigned char* data = nullptr;
  size_t size = 0;
  if (!os_read_file(path.c_str(), &data, &size)) return false;
  std::string text((const char*)data, size);
  free(data);
  r->d->files.push_back(path);
  r->d->names.push_back(name);
  r->open_files.push_back(path);
  uint16_t file = (uint16_t)(r->d->files.size() - 1);
  size_t at = 0;
  uint32_t line = 0;
  while (at < text.size()) {
    size_t end = text.find('\n', at);
    if (end == std::string::npos) end = text.size();
    r->pos = md_pos{file, ++line};
    read_line(r, text.substr(at, end - at), path);
    at = end + 1;
  }
  finish_head(r);
  r->open_files.pop_back();
  return true;
}

}  // namespace

md_pos md_key_pos(const md_pattern_src& s, uint32_t key) {
  return (s.keys & key) ? s.key_pos[__builtin_ctz(key)] : s.pos;
}

bool md_read(md_desc* d, const char* path) {
  reader r{d, {}, {}, {}, {}, {}, 0, {}};
  return read_file(&r, path, os_basename(path));
}
