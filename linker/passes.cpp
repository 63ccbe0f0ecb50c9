// The three passes over the inputs. Each input is read once into memory; each
// pass walks the inputs in command-line order and hands every record of every
// module to the handler its type and the pass select in the dispatch table.
// Libraries give the modules that pass 0 took from them, in directory order.
#include <cstdlib>
#include <cstring>
#include <functional>
#include <queue>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "bindle.h"
#include "bindle_msg_numbers.h"
#include "msg.h"
#include "objrec_msg_numbers.h"
#include "os.h"
#include "xalloc.h"

link_state& L = *new link_state;

namespace {

void skip(const obj_record*) {}

// Rows: 0 the module start (unused here, see module_begin), 1..23 the record
// types, 24 the end of a pass (run by passes_run). Columns: passes 0, 1, 2.
const record_handler dispatch[25][3] = {
    {skip, skip, skip},                                 // 0 module start
    {skip, rec_text_1, rec_text_2},                     // 1 TEXT
    {rec_psect, skip, skip},                            // 2 PSECT
    {skip, skip, rec_reloc_2},                          // 3 RELOC
    {rec_sym_0, rec_sym_1, rec_sym_2},                  // 4 SYM
    {skip, skip, rec_start_2},                          // 5 START
    {skip, rec_end_1, rec_end_2},                       // 6 END
    {rec_ident, skip, skip},                            // 7 IDENT
    {rec_xpsect, skip, skip},                           // 8 XPSECT
    {skip, skip, skip},                                 // 9 SEGMENT
    {skip, skip, skip},                                 // 10 XSYM
    {rec_signat, skip, skip},                           // 11 SIGNAT
    {rec_fninfo, skip, skip},                           // 12 FNINFO
    {rec_fnconf, skip, skip},                           // 13 FNCONF
    {skip, skip, rec_segstart_2},                       // 14 SEGSTART
    {rec_psectlim, skip, skip},                         // 15 PSECTLIM
    {skip, skip, rec_listreloc},                        // 16 LISTRELOC
    {skip, skip, skip},                                 // 17 CONDEXPR
    {skip, skip, skip},                                 // 18 LISTFIELD
    {rec_condition, rec_condition, rec_condition},      // 19 CONDITION
    {rec_spaceused, skip, skip},                        // 20 SPACEUSED
    {rec_spacelimit, skip, skip},                       // 21 SPACELIMIT
    {rec_aligngroup, skip, skip},                       // 22 ALIGNGROUP
    {rec_psectbound, skip, skip},                       // 23 PSECTBOUND
    {skip, skip, skip},                                 // 24 end of pass
};

bool ends_with(const char* s, const char* tail) {
  size_t n = strlen(s), t = strlen(tail);
  return n >= t && strcmp(s + n - t, tail) == 0;
}

// The module record of the next module read in this pass.
module_rec* module_begin(int32_t input, int32_t member, const char* name) {
  int32_t index = L.n_module++;
  if (L.pass == 0) {
    module_rec* m = new module_rec;
    m->input = input;
    m->member = member;
    m->name = name;
    L.modules.push_back(m);
  }
  module_rec* m = L.modules[static_cast<size_t>(index)];
  L.module = m;
  L.record_number = 0;
  L.skip_module = false;
  set_position();
  return m;
}

// Reads and dispatches one module's records up to its END. Symbol-only
// inputs skip TEXT, RELOC and XPSECT and have no module start.
void module_read(const uint8_t* data, size_t size, bool symbols_only) {
  obj_reader r;
  obj_reader_init(&r, data, size);
  // Each part of a global psect starts on the alignment its module declares.
  if (L.pass > 0)
    for (const auto& [ps, align] : L.module->aligned) ps->attr->offset = (ps->attr->offset + align - 1) / align * align;
  if (!symbols_only && L.pass == 2) module_start_2();
  for (;;) {
    obj_record rec;
    obj_status s = obj_read(&r, &rec);
    L.record_number = static_cast<int>(r.count) + (s != OBJ_OK);   // a bad header: the record it begins
    if (s != OBJ_OK) {
      obj_report_status(&r, s);
      return;
    }
    if (rec.type == rec::IDENT) L.module->version = rec.version;
    if (rec.type != rec::FNINFO && !obj_check_body(&rec)) return report_malformed(&rec);
    bool skipped = symbols_only && (rec.type == rec::TEXT || rec.type == rec::RELOC || rec.type == rec::XPSECT);
    if (L.skip_module && rec.type != rec::END) skipped = true;
    if (!skipped) dispatch[rec.type][L.pass](&rec);
    if (rec.type == rec::END) return;
  }
}

void object_read(int32_t index) {
  input_rec& in = L.inputs[static_cast<size_t>(index)];
  module_begin(index, -1, in.path);
  module_read(in.data, in.size, in.kind == IN_SYMBOLS);
}

void library_read(int32_t index) {
  input_rec& in = L.inputs[static_cast<size_t>(index)];
  if (L.pass == 0) library_select(&in);
  if (L.pass == 2 && map_out) map_printf("\n%s\n", in.path);
  for (uint16_t k = 0; k < in.lib.n_modules; k++) {
    if (!in.taken[k]) continue;
    const lib_module& m = in.lib.modules[k];
    module_begin(index, k, m.name);
    if (!m.body) {
      msg_report(MSG_LIBRARY_EOF);
      continue;
    }
    module_read(m.body, m.length, false);
  }
}

}  // namespace

void link_reset() {
  for (input_rec& in : L.inputs) {
    free(in.data);
    lib_free(&in.lib);
  }
  for (module_rec* m : L.modules) {
    for (entry* e : m->psects) entry_free(e);
    for (entry* e : m->symbols) entry_free(e);
    delete m;
  }
  L = link_state{};
  opt = bindle_options{};
  symtab_reset();
  ranges_reset();
  output_reset();
  records_reset();
  placement_reset();
  relocate_reset();
  callgraph_reset();
  lines_reset();
}

void set_position() {
  if (L.cur_input < 0) {
    msg_set_position(nullptr, nullptr, nullptr, nullptr);
    return;
  }
  const input_rec& in = L.inputs[static_cast<size_t>(L.cur_input)];
  if (L.module && L.module->member >= 0)
    snprintf(L.position, sizeof L.position, "%s(%s)", in.path, L.module->name);
  else
    snprintf(L.position, sizeof L.position, "%s", in.path);
  msg_set_position(L.position, &L.record_number, nullptr, nullptr);
}

void report_malformed(const obj_record* r) {
  L.record_number = static_cast<int>(r->number);
  msg_report(MSG_INCOMPLETE_RECORD, static_cast<int>(r->type), static_cast<int>(r->length));
}

namespace {

// The object, the symbol file and the map are three files (one would take
// the others' place), and none of them replaces an input (the inputs are
// known by now, so the clean-up after the message keeps them).
void outputs_check_names() {
  const char* outputs[] = {opt.output, opt.sym_file ? opt.sym_file : opt.plain_sym, opt.has_map ? opt.map_file : nullptr};
  for (int i = 0; i < 3; i++)
    for (int k = i + 1; k < 3; k++)
      if (outputs[i] && outputs[k] && os_same_file(outputs[i], outputs[k])) msg_report(MSG_TWO_OUTPUTS_ONE_FILE, outputs[k]);
  for (const input_rec& in : L.inputs)
    for (int k = 1; k < 3; k++)
      if (outputs[k] && os_same_file(in.path, outputs[k])) {
        msg_set_position(in.path, nullptr, nullptr, nullptr);
        msg_report(MSG_OUTPUT_IS_INPUT);
      }
}

}  // namespace

// Reads every input; sorts out libraries and symbol-only files.
void inputs_load(int first, int argc, char** argv) {
  const char* out = opt.output;
  for (int i = first; i < argc; i++) {
    input_rec in;
    in.path = argv[i];
    if (ends_with(in.path, ".lib") || ends_with(in.path, ".LIB")) in.kind = IN_LIBRARY;
    else if (ends_with(in.path, ".syf") || ends_with(in.path, ".SYF")) in.kind = IN_SYMBOLS;
    L.inputs.push_back(in);                 // first: the clean-up after 398 must know it is an input
    if (os_same_file(in.path, out)) msg_report(MSG_OUTPUT_IS_INPUT);
  }
  outputs_check_names();
  for (size_t i = 0; i < L.inputs.size(); i++) {
    input_rec& in = L.inputs[i];
    L.cur_input = -1;
    if (!os_read_file(in.path, &in.data, &in.size))
      msg_report(MSG_CANT_OPEN_FILE, in.kind == IN_LIBRARY ? "library" : "object", in.path);
    in.has_data = true;
    if (in.kind != IN_LIBRARY) continue;
    lib_status s = lib_read(&in.lib, in.data, in.size);
    if (s != LIB_OK && s != LIB_SHORT_MODULE) {
      msg_report(MSG_LIBRARY_EOF);
      in.lib.n_modules = 0;
    }
    in.taken.assign(in.lib.n_modules, 0);
  }
}

void passes_run() {
  for (L.pass = 0; L.pass <= 2; L.pass++) {
    L.n_module = 0;
    for (size_t i = 0; i < L.inputs.size(); i++) {
      L.cur_input = static_cast<int32_t>(i);
      L.module = nullptr;
      if (L.inputs[i].kind == IN_LIBRARY) library_read(L.cur_input);
      else object_read(L.cur_input);
    }
    L.cur_input = -1;
    L.module = nullptr;
    set_position();
    if (L.pass == 0) chains_check();
    if (L.pass == 1) end_of_pass_1();   // errors so far do not stop the link: every error
    if (L.pass == 2) end_of_pass_2();   // of it is reported, up to the error limit
  }
}

// ---------------------------------------------------------------- library selection

// Scans the directory while the last scan took a module: a module is taken
// for the first symbol it defines that is still undefined and unclaimed.
//
// Only a name the linker had not met before can make a module worth taking
// that an earlier scan passed over (selection defines nothing, and claims are
// never withdrawn). So the first scan looks at every module, and later ones
// only at the modules that define a name a taken module brought in: those
// after the taking module in this scan, the others in the next one. The
// modules taken, their order and the number of scans are those of a full
// rescan, but each module is looked at a bounded number of times.
void library_select(input_rec* in) {
  uint16_t n = in->lib.n_modules;
  std::unordered_map<std::string_view, std::vector<uint16_t>> definers;   // name -> modules defining it
  for (uint16_t k = 0; k < n; k++) {
    lib_symbol_cursor c = lib_symbols(&in->lib.modules[k]);
    lib_symbol s;
    while (lib_next_symbol(&c, &s))
      if (s.flag == LIB_DEFINED) {
        std::vector<uint16_t>& d = definers[s.name];
        if (d.empty() || d.back() != k) d.push_back(k);
      }
  }
  std::vector<int> queued(n, 1);                 // the scan whose queue a module was last put in
  std::priority_queue<uint16_t, std::vector<uint16_t>, std::greater<uint16_t>> now, next;
  for (uint16_t k = 0; k < n; k++) now.push(k);
  int scans = 0;
  for (bool took = true; took;) {
    took = false;
    scans++;
    while (!now.empty()) {
      uint16_t k = now.top();
      now.pop();
      if (in->taken[k]) continue;
      const lib_module& m = in->lib.modules[k];
      lib_symbol_cursor c = lib_symbols(&m);
      lib_symbol s;
      bool take = false;
      while (!take && lib_next_symbol(&c, &s)) {
        if (s.flag != LIB_DEFINED) continue;
        entry* e = sym_find(s.name, 0);
        if (e && entry_kind(e) == K_UNDEF && !e->is_claimed) e->is_claimed = take = true;
      }
      if (!take) continue;
      in->taken[k] = 1;
      took = true;
      c = lib_symbols(&m);
      while (lib_next_symbol(&c, &s)) {
        bool is_new = sym_find(s.name, 0) == nullptr;
        entry* e = sym_enter(s.name, EF_GLOBAL);
        if (s.flag == LIB_DEFINED) e->is_claimed = true;
        if (!is_new || e->is_claimed) continue;
        auto it = definers.find(s.name);
        if (it == definers.end()) continue;
        for (uint16_t d : it->second) {
          if (in->taken[d]) continue;
          int scan = d > k ? scans : scans + 1;
          if (queued[d] == scan) continue;
          queued[d] = scan;
          (d > k ? now : next).push(d);
        }
      }
    }
    std::swap(now, next);
  }
  if (scans > 10) msg_report(MSG_BADLY_ORDERED, in->path);
}
