// mdgen: the machine-description generator of the code generator.
//
//   mdgen [common options] [-n name] [-o base] [--dump] description.md
//
// Reads the description and its includes, checks it, and writes base.h and
// base.cpp holding the table set md_<name>::tables (name defaults to "md",
// base to "md_tables"); with --dump it lists the patterns by number with
// their source lines, the candidate lists and the table statistics instead.
// On any error it writes nothing and exits with 1.
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "mdgen.h"
#include "msg.h"
#include "msg_numbers.h"
#include "os.h"
#include "prog.h"

namespace {

struct mdgen_options {
  const char* name = "md";          // the table set: namespace md_<name>
  const char* base = "md_tables";   // output files base.h, base.cpp
  const char* input = nullptr;
  bool is_dump = false;
};
mdgen_options mo;

std::string at_file;   // position of the next message
int at_line = 0;

bool is_identifier(const char* s) {
  if (!*s) return false;
  for (; *s; s++)
    if (!((*s >= 'a' && *s <= 'z') || (*s >= '0' && *s <= '9') || *s == '_')) return false;
  return true;
}

void parse_options(int argc, char** argv) {
  for (int i = 1; i < argc; i++) {
    const char* a = argv[i];
    if (strcmp(a, "--dump") == 0)
      mo.is_dump = true;
    else if ((strcmp(a, "-n") == 0 || strcmp(a, "-o") == 0) && i + 1 < argc)
      (a[1] == 'n' ? mo.name : mo.base) = argv[++i];
    else if (a[0] != '-' && !mo.input)
      mo.input = a;
    else
      msg_report(MSG_MD_USAGE);
  }
  if (!mo.input || !is_identifier(mo.name)) msg_report(MSG_MD_USAGE);
}

}  // namespace

void prog_exit(int status) { os_exit(status); }

void md_at(const md_desc* d, md_pos pos) {
  at_file = d && pos.file < d->files.size() ? d->files[pos.file] : "";
  at_line = (int)pos.line;
  msg_set_position(at_file.c_str(), &at_line, nullptr, nullptr);
}

const char* md_op_text(int op) {
  static std::string text;
  if (op < 0 || op >= OP_COUNT) return "?";
  text = is_name_spelling(op) ? op_table[op].spelling : std::string("\"") + op_table[op].spelling + "\"";
  return text.c_str();
}

int main(int argc, char** argv) {
  prog_start(&argc, &argv, "mdgen", "mdgen", 0);
  parse_options(argc, argv);                        // -n, -o, --dump, the description
  md_desc d;
  if (!md_read(&d, mo.input)) {                     // the description and its includes
    msg_report(MSG_MD_CANT_OPEN, mo.input);
    os_exit(1);
  }
  if (msg_error_count()) os_exit(1);
  md_resolve(&d);                                   // names, goals, records, templates
  if (msg_error_count()) os_exit(1);
  static md_built b;
  md_build(&d, &b);                                 // candidate lists, transitions, text pool
  if (msg_error_count()) os_exit(1);
  if (mo.is_dump) {
    md_dump(&d, &b, stdout);                        // the listing instead of the tables
    os_exit(0);
  }
  bool ok = md_write(&d, &b, mo.name, mo.base);     // base.h and base.cpp, through temporaries
  os_exit(ok && !msg_error_count() ? 0 : 1);
}
