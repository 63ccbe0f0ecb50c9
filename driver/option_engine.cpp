// The option table engine. It gathers the argument words (the environment
// variable QUIL18_OPTIONS, the option file .QUIL18_OPTIONS of the current
// folder, then the command line or the "@file" that replaces it), takes the
// file names out, and applies the table's rows in the order of their
// priorities, not in the order of the words: larger priorities first,
// compared as unsigned numbers, so negative priorities come before all
// others. Rows of one priority are applied together: their words in
// command-line order, which keeps -D, -I and -U in the order the user gave
// them. It also prints the help texts.
#include <algorithm>
#include <cctype>
#include <cstdlib>
#include <cstring>
#include <unordered_map>

#include "driver.h"
#include "driver_msg_numbers.h"
#include "getargs.h"
#include "msg.h"
#include "os.h"
#include "xalloc.h"

namespace {

// One argument word and whether a row has taken it.
struct word {
  std::string text;
  bool is_taken = false;
};

void take_words(std::vector<word>* out, char** words) {
  for (int i = 1; words[i]; i++) out->push_back({words[i], false});
  getargs_free(words);
}

// The environment variable <P>_OPTIONS: its words come first.
void words_from_environment(const opt_program* p, std::vector<word>* out) {
  std::string name = std::string(p->name) + "_OPTIONS";
  const char* text = os_getenv(name.c_str());
  if (text && *text) take_words(out, getargs(text, p->name));
}

// The option file .<P>_OPTIONS of the current folder: its lines are one text.
void words_from_option_file(const opt_program* p, std::vector<word>* out) {
  std::string name = std::string(".") + p->name + "_OPTIONS";
  unsigned char* data = nullptr;
  size_t size = 0;
  if (!os_file_exists(name.c_str()) || os_is_directory(name.c_str())) return;
  if (!os_read_file(name.c_str(), &data, &size)) return;
  std::string text(reinterpret_cast<char*>(data), size);
  free(data);
  for (char& c : text)
    if (c == '\r' || c == '\n') c = ' ';
  take_words(out, getargs(text.c_str(), p->name));
}

// The command line; its first "@file" word replaces it by the file's words,
// and a command line without words is read from standard input.
void words_from_command(const opt_program* p, int argc, char** argv, std::vector<word>* out) {
  const char* command_file = nullptr;
  for (int i = 1; i < argc && !command_file; i++)
    if (argv[i][0] == '@') command_file = argv[i] + 1;
  if (command_file) {
    if (!*command_file) msg_report(MSG_NO_COMMAND_FILE);
    if (!freopen(command_file, "r", stdin)) msg_report(MSG_CANT_OPEN_FILE, "command", command_file);
  }
  if (command_file || argc <= 1) {
    take_words(out, getargs(nullptr, p->name));
    return;
  }
  for (int i = 1; i < argc; i++) out->push_back({argv[i], false});
}

// Words that do not begin with "-" are file names; two with the same name
// without folders stop the run.
void collect_files(std::vector<word>* words, std::vector<std::string>* files) {
  std::vector<word> options;
  std::unordered_map<std::string, size_t> by_base;   // name without folders -> index in files
  for (word& w : *words) {
    if (w.text[0] == '-') {
      options.push_back(w);
      continue;
    }
    auto seen = by_base.find(os_basename(w.text.c_str()));
    if (seen != by_base.end())
      msg_report(MSG_DUPLICATE_BASE_NAME, w.text.c_str(), (*files)[seen->second].c_str());
    by_base[os_basename(w.text.c_str())] = files->size();
    files->push_back(w.text);
  }
  *words = options;
}

bool is_hidden(const option_row* r) { return !r->name; }
bool is_long(const option_row* r) { return r->name && r->name[1]; }
size_t table_size(const option_row* t) {
  size_t n = 0;
  while (t[n].id || t[n].name || t[n].priority || t[n].handle) n++;
  return n;
}

// Whether the word names the row; *argument is the text after the name (or null).
bool word_matches(const option_row* r, const std::string& w, const char** argument) {
  const char* s = w.c_str();
  *argument = nullptr;
  if (is_long(r)) {
    if (strncmp(s, "--", 2) != 0) return false;
    const char* eq = strchr(s + 2, '=');
    size_t n = eq ? (size_t)(eq - s - 2) : strlen(s + 2);
    if (n != strlen(r->name) || os_strnicmp(s + 2, r->name, n) != 0) return false;
    if (eq && eq[1]) *argument = eq + 1;
    return true;
  }
  if (s[0] != '-' || s[1] == '-' || toupper((unsigned char)s[1]) != toupper((unsigned char)r->name[0]))
    return false;
  if (s[2]) *argument = s + 2;
  return true;
}

// ---------------------------------------------------------------- sub-options

bool name_in_list(const char* names, const char* name, size_t n) {
  for (const char* p = names; *p;) {
    const char* end = strchr(p, ';');
    size_t len = end ? (size_t)(end - p) : strlen(p);
    if (len == n && os_strnicmp(p, name, n) == 0) return true;
    if (!end) break;
    p = end + 1;
  }
  return false;
}

int32_t marked_value(const option_row* r) {
  int32_t v = 0;
  for (const sub_option* s = r->subs; s && s->names; s++)
    if (s->marks & 1) v |= s->value;
  return v;
}

const sub_option* find_sub(const option_row* r, const std::string& name) {
  for (const sub_option* s = r->subs; s && s->names; s++)
    if (name_in_list(s->names, name.c_str(), name.size())) return s;
  return nullptr;
}

// The value of one word of a sub-option list; a text after ":" goes to the
// entry's argument buffer.
int32_t sub_option_value(option_row* r, const std::string& name, const char* text, bool is_bitset) {
  for (sub_option* s = r->subs; s && s->names; s++) {
    if (!name_in_list(s->names, name.c_str(), name.size())) continue;
    if (text && s->argument) *s->argument = text;
    else if (text) msg_report(MSG_SUBOPTION_TEXT_IGNORED, name.c_str(), text);
    return s->value;
  }
  if (is_bitset && os_stricmp(name.c_str(), "all") == 0) return -1;
  if (is_bitset && os_stricmp(name.c_str(), "none") == 0) return 0;
  if (os_stricmp(name.c_str(), "default") == 0) return marked_value(r);
  msg_report(MSG_UNKNOWN_SUBOPTION, name.c_str());
  return 0;
}

// Kinds 1-3: a comma list of names. The first use clears the variable unless
// the list begins with a sign or a comma, so --opt=speed replaces the
// defaults while --opt=+speed adds to them.
void apply_sub_list(option_row* r, const char* argument) {
  bool is_bitset = r->kind != OK_ONE_OF;
  int32_t* v = r->variable;
  if (r->uses == 1 && (!argument || !strchr("+-,", argument[0]))) *v = 0;
  if (!argument) return;
  const char* p = argument[0] == ',' ? argument + 1 : argument;
  while (*p && *p != ',' && *p != '\n') {
    const char* end = p + strcspn(p, ",\n");
    std::string w(p, end);
    bool is_remove = false;
    if (is_bitset && (w[0] == '+' || w[0] == '-')) is_remove = w[0] == '-', w.erase(0, 1);
    size_t colon = w.find(':');
    std::string text = colon == std::string::npos ? "" : w.substr(colon + 1);
    std::string name = w.substr(0, colon);
    int32_t value = sub_option_value(r, name, colon == std::string::npos ? nullptr : text.c_str(), is_bitset);
    if (!is_bitset) {
      *v = value;
      return;
    }
    bool is_none = !is_remove && os_stricmp(name.c_str(), "none") == 0 && !find_sub(r, name);
    *v = is_none ? 0 : is_remove ? *v & ~value : *v | value;
    if (!*end) break;
    p = end + 1;
  }
}

// Kind 4: the first entry whose names contain the argument.
void apply_by_name(option_row* r, const char* argument) {
  if (!argument) {
    *r->variable = 0;
    return;
  }
  std::string a = argument;
  for (char& c : a) c = (char)tolower((unsigned char)c);
  for (const sub_option* s = r->subs; s && s->names; s++) {
    std::string names = s->names;
    for (char& c : names) c = (char)tolower((unsigned char)c);
    if (names.find(a) != std::string::npos) {
      *r->variable = s->value;
      return;
    }
  }
  msg_report(MSG_UNKNOWN_SUBOPTION, argument);
}

// A hexadecimal number with an optional "0x" prefix or "h" suffix, whole.
bool parse_hex(const char* s, const char* end, uint32_t* out) {
  if (end - s > 2 && s[0] == '0' && (s[1] == 'x' || s[1] == 'X')) s += 2;
  if (end > s && (end[-1] == 'h' || end[-1] == 'H')) end--;
  if (s == end) return false;
  uint64_t v = 0;
  for (const char* p = s; p < end; p++) {
    if (!isxdigit((unsigned char)*p)) return false;
    v = v * 16 + (uint64_t)(isdigit((unsigned char)*p) ? *p - '0' : toupper((unsigned char)*p) - 'A' + 10);
    if (v > 0xFFFFFFFFu) return false;
  }
  *out = (uint32_t)v;
  return true;
}

// Kind 9: each lo-hi of the comma list, all checked before any is handed on.
void apply_ranges(option_row* r, const char* argument) {
  std::vector<chip_range> ranges;
  const char* p = argument ? argument : "";
  do {
    const char* end = p + strcspn(p, ",");
    const char* dash = static_cast<const char*>(memchr(p, '-', (size_t)(end - p)));
    chip_range range;
    if (!dash || !parse_hex(p, dash, &range.lo) || !parse_hex(dash + 1, end, &range.hi) || range.hi < range.lo) {
      msg_report(MSG_BAD_OPTION_RANGES, opt_text(r).c_str());
      return;
    }
    ranges.push_back(range);
    p = *end ? end + 1 : end;
  } while (*p);
  for (const chip_range& range : ranges) r->range(r, range.lo, range.hi);
}

void apply_integer(option_row* r, const char* argument) {
  if (!argument) {
    *r->variable = 0;
    return;
  }
  char* end = nullptr;
  long n = strtol(argument, &end, 10);
  if (*end || n < INT32_MIN || n > INT32_MAX) msg_report(MSG_BAD_OPTION_VALUE, opt_text(r).c_str());
  *r->variable = (int32_t)n;
}

void apply_value(option_row* r, const char* argument) {
  uint32_t v = 0;
  if (!argument || !parse_hex(argument, argument + strlen(argument), &v))
    msg_report(MSG_BAD_OPTION_VALUE, opt_text(r).c_str());
  r->value(r, v);
}

// One option word: checks, the use count, then the kind. True: stop the run.
bool apply_option(option_row* r, const char* argument) {
  std::string text = opt_text(r);
  if ((r->flags & OF_REQUIRED) && !argument) msg_report(MSG_MISSING_ARGUMENT, text.c_str());
  if (argument && !(r->flags & (OF_REQUIRED | OF_OPTIONAL))) msg_report(MSG_EXTRA_ARGUMENT, text.c_str());
  if ((r->flags & OF_ONCE) && r->uses) msg_report(MSG_DUPLICATE_OPTION, text.c_str());
  r->uses++;
  switch (r->kind) {
    case OK_HANDLER: r->handle(r, argument); break;
    case OK_BITSET: case OK_ONE_OF: case OK_BITSET_2: apply_sub_list(r, argument); break;
    case OK_BY_NAME: apply_by_name(r, argument); break;
    case OK_BOOLEAN: *r->variable = 1; break;
    case OK_COUNTER: ++*r->variable; break;
    case OK_INTEGER: apply_integer(r, argument); break;
    case OK_VALUE: apply_value(r, argument); break;
    case OK_RANGES: apply_ranges(r, argument); break;
    case OK_SPEC:
      if (!r->spec(r, argument ? argument : "")) msg_report(MSG_BAD_OPTION_SPEC, text.c_str());
      break;
  }
  return (r->flags & OF_STOP) != 0;
}

// The rows in the order they are applied: priorities compared unsigned,
// larger first, table order among equals.
std::vector<option_row*> rows_by_priority(option_row* table) {
  std::vector<option_row*> rows;
  for (size_t i = 0, n = table_size(table); i < n; i++) rows.push_back(&table[i]);
  std::stable_sort(rows.begin(), rows.end(), [](const option_row* a, const option_row* b) {
    return (uint32_t)a->priority > (uint32_t)b->priority;
  });
  return rows;
}

// The rows of one priority: hidden rows once, then the words in order, each
// applied by the first row of the group that takes it. True: stop.
bool apply_group(const std::vector<option_row*>& group, std::vector<word>* words) {
  for (option_row* r : group)
    if (is_hidden(r) && apply_option(r, nullptr)) return true;
  for (word& w : *words) {
    if (w.is_taken) continue;
    for (option_row* r : group) {
      const char* argument = nullptr;
      if (is_hidden(r) || !word_matches(r, w.text, &argument)) continue;
      w.is_taken = true;
      if (apply_option(r, argument)) return true;
      break;
    }
  }
  return false;
}

// "-name=help" as the first option word asks for the help of that option.
bool is_help_request(const std::vector<word>& words) {
  if (words.empty()) return false;
  const std::string& w = words[0].text;
  size_t eq = w.find('=');
  return eq != std::string::npos && os_stricmp(w.c_str() + eq + 1, "help") == 0;
}

}  // namespace

std::string opt_text(const option_row* row) {
  if (!row->name) return "";
  return std::string(row->name[1] ? "--" : "-") + row->name;
}

int opt_parse(option_row* table, const opt_program* program, int argc, char** argv) {
  std::vector<word> words;
  std::vector<std::string> files;
  words_from_environment(program, &words);
  words_from_option_file(program, &words);
  words_from_command(program, argc, argv, &words);
  words.erase(std::remove_if(words.begin(), words.end(),
                             [](const word& w) { return w.text.empty() || w.text == "-" || w.text == "--"; }),
              words.end());
  collect_files(&words, &files);
  if (is_help_request(words)) {
    std::string name = words[0].text.substr(0, words[0].text.find('='));
    opt_help(table, program, name.c_str());
    return 1;
  }
  std::vector<option_row*> rows = rows_by_priority(table);
  for (size_t i = 0; i < rows.size();) {
    size_t j = i;
    while (j < rows.size() && rows[j]->priority == rows[i]->priority) j++;
    std::vector<option_row*> group(rows.begin() + (long)i, rows.begin() + (long)j);
    if (apply_group(group, &words)) return 1;
    i = j;
  }
  for (const word& w : words)
    if (!w.is_taken) msg_report(MSG_UNKNOWN_OPTION, w.text.c_str());
  for (const std::string& f : files) program->file(f.c_str());
  return 0;
}

option_row* opt_find_id(option_row* table, int32_t id) {
  for (size_t i = 0, n = table_size(table); i < n; i++)
    if (table[i].id == id && table[i].name) return &table[i];
  return nullptr;
}

option_row* opt_find_name(option_row* table, const char* name) {
  for (size_t i = 0, n = table_size(table); i < n; i++)
    if (table[i].name && os_stricmp(table[i].name, name) == 0) return &table[i];
  return nullptr;
}

// The value, and the default marks moved to the entries whose bit it has.
void opt_set_value(option_row* row, int32_t value) {
  *row->variable = value;
  for (sub_option* s = row->subs; s && s->names; s++) {
    uint32_t bit = (uint32_t)s->value;
    if (bit == 0 || (bit & (bit - 1))) continue;
    if ((uint32_t)value & bit) s->marks |= 1;
    else s->marks &= ~1u;
  }
}

void opt_set_default(option_row* row) { *row->variable = marked_value(row); }

void opt_reset(option_row* table) {
  for (size_t i = 0, n = table_size(table); i < n; i++) table[i].uses = 0;
}

// ---------------------------------------------------------------- help

namespace {

std::string synopsis(const option_row* r) {
  std::string s = opt_text(r);
  if (!(r->flags & (OF_REQUIRED | OF_OPTIONAL))) return s;
  bool is_optional = (r->flags & OF_OPTIONAL) != 0;
  if (is_optional) s += "<";
  if (is_long(r)) s += "=";
  switch (r->kind) {
    case OK_INTEGER: s += "number"; break;
    case OK_VALUE: s += "value"; break;
    case OK_RANGES: s += "lo-hi<,lo-hi,...>"; break;
    case OK_SPEC: s += "<+|->lo-hi<,...>"; break;
    default: s += "argument"; break;
  }
  if (is_optional) s += ">";
  return s;
}

void help_sub_options(const option_row* r) {
  switch (r->kind) {
    case OK_BY_NAME: printf("The argument to this option must be one of the following:\n"); break;
    case OK_ONE_OF: printf("This option may have one of the following arguments:\n"); break;
    case OK_BITSET: case OK_BITSET_2: printf("This option may have any of the following arguments:\n"); break;
    default: return;
  }
  for (const sub_option* s = r->subs; s && s->names; s++) {
    std::string names = s->names;
    if (s->argument) names += ":argument";
    printf(" %c  %-20s %s\n", (s->marks & 1) ? '*' : ' ', names.c_str(), s->description);
  }
  if (r->kind == OK_BITSET)
    printf("    %-20s %s\n    %-20s %s\n    %-20s %s\n\n", "all", "All of the above", "none", "None of the above",
           "default", "Default values (*)");
  if (r->kind == OK_ONE_OF || r->kind == OK_BITSET_2) printf("    %-20s %s\n\n", "default", "Default value (*)");
}

void help_one(const option_row* r) {
  printf("%s", opt_text(r).c_str());
  if (r->title) printf(": %s", r->title);
  printf("\n\n%s", r->help ? r->help : "");
  help_sub_options(r);
}

void help_list(option_row* table) {
  std::vector<const option_row*> rows;
  for (size_t i = 0, n = table_size(table); i < n; i++)
    if (table[i].name && table[i].title) rows.push_back(&table[i]);
  std::stable_sort(rows.begin(), rows.end(),
                   [](const option_row* a, const option_row* b) { return strcmp(a->name, b->name) < 0; });
  printf("\nCompiler Options:\n\n");
  for (const option_row* r : rows) {
    printf(" %-2s  ", (r->flags & OF_STOP) ? "!" : "");
    printf(" %-30s %s\n", synopsis(r).c_str(), r->title);
  }
  const option_row* help = opt_find_name(table, "help");
  printf(" ! Compilation stops after processing this option\n\n"
         "Help for a specific option can be obtained by specifying an argument to %s.\n\n",
         help ? opt_text(help).c_str() : "--help");
}

bool is_name_char(char c) { return isalnum((unsigned char)c) || c == '_'; }

}  // namespace

void opt_help(option_row* table, const opt_program* program, const char* name) {
  if (program->banner) program->banner();
  if (name) {
    while (*name && !is_name_char(*name)) name++;
    size_t n = 0;
    while (is_name_char(name[n])) n++;
    std::string wanted(name, n);
    const option_row* r = opt_find_name(table, wanted.c_str());
    if (r) {
      help_one(r);
      fflush(stdout);
      return;
    }
    printf("Bad option: %s\n", name);
  }
  help_list(table);
  fflush(stdout);
}
