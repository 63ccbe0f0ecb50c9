// Writing the generated tables: a header with the set's goals, labelled
// patterns and its md_table_set, and a source with the data itself, each
// row carrying a comment that names the pattern's source line. Both files
// are written to temporaries and renamed once both are complete, so a
// failure leaves the previous pair in place. Also the --dump listing.
#include <cstdarg>
#include <cstring>

#include "mdgen.h"
#include "msg.h"
#include "msg_numbers.h"
#include "os.h"

namespace {

std::string format(const char* f, ...) __attribute__((format(printf, 1, 2)));
std::string format(const char* f, ...) {
  char buf[1024];
  va_list ap;
  va_start(ap, f);
  vsnprintf(buf, sizeof buf, f, ap);
  va_end(ap);
  return buf;
}

// A C string literal of s: printable characters as they are, others in octal.
std::string literal(const std::string& s) {
  std::string out = "\"";
  for (unsigned char c : s) {
    if (c == '\\' || c == '"')
      out += std::string("\\") + (char)c;
    else if (c >= 0x20 && c < 0x7F)
      out.push_back((char)c);
    else
      out += format("\\%03o", c);
  }
  return out + "\"";
}

std::string where(const md_desc* d, md_pos pos) {
  return format("%s:%u", d->names[pos.file].c_str(), pos.line);
}

std::string pattern_comment(const md_desc* d, size_t p) {
  const md_pattern_rec& r = d->patterns[p];
  std::string s = format("%zu %s", p, where(d, r.pos).c_str());
  if (!r.label.empty()) s += " [" + r.label + "]";
  return s;
}

std::string goal_name(const md_desc* d, int g) {
  for (const md_goal_decl& decl : d->goals)
    if (decl.number == g) return decl.name;
  return format("%d", g);
}

std::string key_comment(const md_desc* d, int g, int op) {
  return goal_name(d, g) + " " + md_op_text(op);
}

void write_trans(const md_desc* d, const md_built* b, std::string* out) {
  *out += "constexpr int16_t trans[MD_TRANS_SIZE][3] = {\n";
  uint32_t empties = 0;
  for (uint32_t s = 0; s < MD_TRANS_SIZE; s++) {
    const int16_t* e = b->trans[s];
    if (e[2] == 0) {
      *out += empties % 10 == 0 ? "    {0, 0, 0}," : " {0, 0, 0},";
      if (++empties % 10 == 0 || s + 1 == MD_TRANS_SIZE || b->trans[s + 1][2] != 0) *out += "\n", empties = 0;
      continue;
    }
    std::string from = e[2] < 0 ? where(d, d->patterns[(size_t)-e[2]].pos) : format("list %d", e[2]);
    *out += format("    {%d, %d, %d},  // %u: %s <- %s\n", e[0], e[1], e[2], s, key_comment(d, e[0], e[1]).c_str(),
                   from.c_str());
  }
  *out += "};\n\n";
}

void write_cands(const md_desc* d, const md_built* b, std::string* out) {
  *out += "constexpr int16_t cands[] = {\n    0,\n";
  std::map<int16_t, std::string> first_key;   // list start -> the first key using it
  for (uint32_t s = 0; s < MD_TRANS_SIZE; s++)
    if (b->trans[s][2] > 0 && !first_key.count(b->trans[s][2]))
      first_key[b->trans[s][2]] = key_comment(d, b->trans[s][0], b->trans[s][1]);
  for (size_t i = 1; i < b->cands.size();) {
    size_t start = i;
    std::string row = "   ", lines;
    while (i < b->cands.size()) {
      int16_t c = b->cands[i++];
      row += format(" %d,", c);
      lines += " " + where(d, d->patterns[(size_t)(c < 0 ? -c : c)].pos);
      if (c < 0) break;
    }
    *out += row + format("  // %zu: %s <-", start, first_key[(int16_t)start].c_str()) + lines + "\n";
  }
  *out += "};\n\n";
}

void write_patterns(const md_desc* d, std::string* out) {
  *out += "constexpr uint32_t patterns[][MDW_COUNT] = {\n";
  for (size_t p = 0; p < d->patterns.size(); p++) {
    std::string row = "    {";
    for (int i = 0; i < MDW_COUNT; i++) row += format(i ? ", 0x%X" : "0x%X", d->patterns[p].w[i]);
    *out += row + "},  // " + (p ? pattern_comment(d, p) : std::string("0: never a candidate")) + "\n";
  }
  *out += "};\n\n";
}

void write_text(const md_desc* d, const md_built* b, std::string* out) {
  *out += "constexpr char text[] =\n";
  for (size_t i = 0; i < b->pool.size(); i++)
    *out += format("    %s \"\\0\"  // %u%s\n", literal(b->pool[i]).c_str(), b->pool_offsets[i],
                   i ? (" " + where(d, d->patterns[b->pool_users[i]].pos)).c_str() : "");
  *out += "    ;\n\n";
}

void write_small_tables(const md_desc* d, const md_built* b, std::string* out) {
  *out += "constexpr uint32_t strlists[] = {";
  for (uint32_t v : b->strlists) *out += format("%u, ", v);
  *out += b->strlists.empty() ? "0};\n\n" : "};\n\n";
  *out += "constexpr md_source_line source[] = {\n    {0, 0},\n";
  for (size_t p = 1; p < d->patterns.size(); p++)
    *out += format("    {%u, %u},  // %zu\n", d->patterns[p].pos.file, d->patterns[p].pos.line, p);
  *out += "};\n\nconstexpr const char* files[] = {\n";
  for (const std::string& f : d->names) *out += "    " + literal(f) + ",\n";
  *out += "};\n\nconstexpr md_goal_row goals[] = {\n";
  std::map<int, const md_goal_decl*> by_number;
  for (const md_goal_decl& g : d->goals) by_number[g.number] = &g;
  for (auto& [n, g] : by_number) *out += format("    {%d, %s},  // %s\n", n, literal(g->name).c_str(), where(d, g->pos).c_str());
  *out += "};\n\nconstexpr md_label_row labels[] = {\n";
  for (auto& [name, p] : d->labels) (void)name, (void)p;
  uint32_t n_labels = 0;
  for (size_t p = 1; p < d->patterns.size(); p++)
    if (!d->patterns[p].label.empty())
      *out += format("    {%s, %zu},  // %s\n", literal(d->patterns[p].label).c_str(), p, where(d, d->patterns[p].pos).c_str()),
          n_labels++;
  if (!n_labels) *out += "    {\"\", 0},\n";
  *out += "};\n\n";
}

std::string source_text(const md_desc* d, const md_built* b, const char* name, const char* header) {
  std::string out = format("// Generated by mdgen from %s: the code-selection tables of the set \"%s\".\n"
                           "// Do not edit; change the description and build again.\n#include \"%s\"\n\n"
                           "namespace md_%s {\nnamespace {\n\n",
                           d->names[0].c_str(), name, header, name);
  write_trans(d, b, &out);
  write_cands(d, b, &out);
  write_patterns(d, &out);
  write_text(d, b, &out);
  write_small_tables(d, b, &out);
  uint32_t n_labels = 0;
  for (size_t p = 1; p < d->patterns.size(); p++) n_labels += !d->patterns[p].label.empty();
  out += "}  // namespace\n\n";
  out += format("constexpr md_table_set tables = {\n    \"%s\", trans, cands, %zu, patterns, %zu, text, %u,\n"
                "    strlists, %zu, source, files, %zu, goals, %zu, labels, %u,\n};\n\n",
                name, b->cands.size(), d->patterns.size(), b->pool_size, b->strlists.size(), d->names.size(),
                d->goals.size(), n_labels);
  out += "static_assert(sizeof trans == MD_TRANS_SIZE * 3 * sizeof(int16_t) && sizeof patterns[0] == 64);\n";
  out += "static_assert(md_layout_ok(&tables), \"the generated tables break their layout\");\n\n";
  out += format("}  // namespace md_%s\n", name);
  return out;
}

std::string header_text(const md_desc* d, const char* name) {
  std::string out = format("// Generated by mdgen from %s: goals, labelled patterns and the table set \"%s\".\n"
                           "// Do not edit; change the description and build again.\n#pragma once\n"
                           "#include \"md_fixed.h\"\n\nnamespace md_%s {\n\nenum : int {\n",
                           d->names[0].c_str(), name, name);
  std::map<int, const md_goal_decl*> by_number;
  for (const md_goal_decl& g : d->goals) by_number[g.number] = &g;
  for (auto& [n, g] : by_number) out += format("  goal_%s = %d,  // %s\n", g->name.c_str(), n, where(d, g->pos).c_str());
  out += "};\n\n";
  std::string labels;
  for (size_t p = 1; p < d->patterns.size(); p++)
    if (!d->patterns[p].label.empty())
      labels += format("  pat_%s = %zu,  // %s\n", d->patterns[p].label.c_str(), p, where(d, d->patterns[p].pos).c_str());
  if (!labels.empty()) out += "enum : int {\n" + labels + "};\n\n";
  out += format("extern const md_table_set tables;\n\n}  // namespace md_%s\n", name);
  return out;
}

bool write_file(os_out_file* f, const std::string& path, const std::string& text) {
  if (!os_out_open(f, path.c_str(), false)) {
    msg_report(MSG_MD_CANT_CREATE, "output", path.c_str());
    return false;
  }
  fwrite(text.data(), 1, text.size(), f->stream);
  return true;
}

}  // namespace

bool md_write(const md_desc* d, const md_built* b, const char* name, const char* base) {
  std::string hpath = std::string(base) + ".h", cpath = std::string(base) + ".cpp";
  os_out_file h, c;
  if (!write_file(&h, hpath, header_text(d, name))) return false;
  if (!write_file(&c, cpath, source_text(d, b, name, os_basename(hpath.c_str())))) {
    os_out_abandon(&h);
    return false;
  }
  bool ok_h = os_out_commit(&h);
  bool ok_c = ok_h && os_out_commit(&c);
  if (!ok_c) {
    if (ok_h) remove(hpath.c_str());
    else os_out_abandon(&c);
    msg_report(MSG_MD_CANT_CREATE, "output", ok_h ? cpath.c_str() : hpath.c_str());
  }
  return ok_c;
}

void md_dump(const md_desc* d, const md_built* b, FILE* out) {
  static const char* word_names[MDW_COUNT] = {"modes", "pred1", "pred2", "left", "right", "result", "scratch",
                                              "clobber", "op", "lgoal", "rgoal", "tpl", "trail", "nstr", "str",
                                              "flags"};
  fprintf(out, "patterns\n");
  for (size_t p = 1; p < d->patterns.size(); p++) {
    const md_pattern_rec& r = d->patterns[p];
    const uint32_t* w = r.w;
    std::string src = md_is_chain(w) ? goal_name(d, (int)w[MDW_OP]) : md_op_text((int)w[MDW_OP]);
    fprintf(out, "%4zu %s <- %s  %s%s\n     ", p, goal_name(d, r.goal).c_str(), src.c_str(), where(d, r.pos).c_str(),
            r.label.empty() ? "" : (" [" + r.label + "]").c_str());
    for (int i = 0; i < MDW_COUNT; i++)
      if (w[i] && i != MDW_OP && i != MDW_TEMPLATE && i != MDW_TRAIL && i != MDW_STRING)
        fprintf(out, " %s=%#x", word_names[i], w[i]);
    fprintf(out, "\n");
    if (!r.tpl.empty()) fprintf(out, "      tpl %s\n", literal(r.tpl).c_str());
    if (!r.trail.empty()) fprintf(out, "      trail %s\n", literal(r.trail).c_str());
    for (const std::string& s : r.strings) fprintf(out, "      str %s\n", literal(s).c_str());
  }
  fprintf(out, "lists\n");
  for (auto& [k, list] : b->lists) {
    fprintf(out, "  %s:", key_comment(d, k.first, k.second).c_str());
    for (uint32_t p : list) fprintf(out, " %u", p);
    fprintf(out, "\n");
  }
  fprintf(out, "statistics\n  patterns %zu, keys %u of %u (%u%%), lists stored %u, candidate entries %zu,\n"
               "  longest probe %u, text pool %u bytes, string-list entries %zu\n",
          d->patterns.size() - 1, b->n_keys, MD_TRANS_SIZE, b->n_keys * 100 / MD_TRANS_SIZE, b->n_lists,
          b->cands.size(), b->longest_probe, b->pool_size, b->strlists.size());
}
