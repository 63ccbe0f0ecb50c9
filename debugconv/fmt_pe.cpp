// The P&E map file ("P&E", key pe): a binary list of source file names and
// of records that tie an address to a source line, a symbol name or both.
//
//   magic "P&E Microcomputer Map File" 0x1A (27 bytes)
//   record count (2 bytes, high first), file count (1 byte)
//   file names, each ended by a zero byte (file number n is the n-th)
//   records: address (4 bytes, low first), file number (1 byte, 0 none),
//            line number (2 bytes, high first, 0 none), name ended by a zero byte
//
// Reading takes the file numbers through the files it added to the model,
// so a map file read after other inputs still ties its lines to its own
// files. Every field is read against the end of the file: a file that ends
// inside its counts, names or records is error 1037 and one whose file
// number names no file error 1640. Writing upper-cases the names; more
// records or files than the two counts can hold is error 1641.
#include <algorithm>
#include <cctype>
#include <cstring>

#include "msg.h"
#include "msg_numbers.h"
#include "vantrel.h"
#include "xalloc.h"

namespace {

constexpr char MAGIC[] = "P&E Microcomputer Map File\x1A";
constexpr size_t MAGIC_SIZE = 27;
static_assert(sizeof MAGIC == MAGIC_SIZE + 1);

// A zero-ended name at the cursor; false when the file ends first.
bool read_name(src_file* in, const char** name) {
  const uint8_t* start = in->data + in->pos;
  const void* zero = memchr(start, 0, in->size - in->pos);
  if (!zero) return false;
  *name = reinterpret_cast<const char*>(start);
  in->pos += static_cast<size_t>(static_cast<const uint8_t*>(zero) - start) + 1;
  return true;
}

bool read_record(src_file* in, const std::vector<uint32_t>& files) {
  uint8_t b[7];
  const char* name = nullptr;
  if (!src_bytes(in, b, sizeof b) || !read_name(in, &name)) return false;
  uint32_t address = static_cast<uint32_t>(b[0] | b[1] << 8 | b[2] << 16) | static_cast<uint32_t>(b[3]) << 24;
  uint32_t number = b[4];
  uint32_t line = static_cast<uint32_t>(b[5] << 8 | b[6]);
  uint32_t file = 0;
  if (number > files.size()) msg_report(MSG_PE_FILE_NUMBER, number, in->path);
  else if (number) file = files[number - 1];
  if (*name) model_add_symbol(name, address, 0, file, 0);
  if (line) model_add_line(line, address, 0, file, LINE_KIND_SYMFILE);
  return true;
}

}  // namespace

bool pe_check(src_file* in) {
  uint8_t magic[MAGIC_SIZE];
  return src_bytes(in, magic, MAGIC_SIZE) && memcmp(magic, MAGIC, MAGIC_SIZE) == 0;
}

bool pe_read(src_file* in) {
  uint8_t head[MAGIC_SIZE + 3];
  if (!src_bytes(in, head, sizeof head)) {
    msg_report(MSG_SHORT_READ, in->path);
    return true;
  }
  uint32_t n_records = static_cast<uint32_t>(head[MAGIC_SIZE] << 8 | head[MAGIC_SIZE + 1]);
  uint32_t n_files = head[MAGIC_SIZE + 2];
  std::vector<uint32_t> files;
  for (uint32_t i = 0; i < n_files; i++) {
    const char* name = nullptr;
    if (!read_name(in, &name)) {
      msg_report(MSG_SHORT_READ, in->path);
      return true;
    }
    files.push_back(model_add_file(name));
  }
  for (uint32_t i = 0; i < n_records; i++) {
    if (!read_record(in, files)) {
      msg_report(MSG_SHORT_READ, in->path);
      return true;
    }
  }
  return true;
}

// ---- the writer --------------------------------------------------------------

namespace {

// One record to write: a line, a symbol or both.
struct pe_entry {
  const model_line* line = nullptr;
  const model_symbol* symbol = nullptr;
};

// File index, then segment index (as signed numbers), then address.
template <typename A, typename B> int pe_entry_order(const A* a, uint32_t va, const B* b, uint32_t vb) {
  if (a->file != b->file) return static_cast<int32_t>(a->file) < static_cast<int32_t>(b->file) ? -1 : 1;
  if (a->segment != b->segment) return static_cast<int32_t>(a->segment) < static_cast<int32_t>(b->segment) ? -1 : 1;
  if (va != vb) return va < vb ? -1 : 1;
  return 0;
}

std::vector<pe_entry> merged_entries() {
  std::vector<const model_symbol*> syms;
  std::vector<const model_line*> lines;
  for (uint32_t k = 0; k < vec_size(model.symbols); k++) syms.push_back(static_cast<model_symbol*>(vec_get(model.symbols, k)));
  for (uint32_t k = 0; k < vec_size(model.lines); k++) lines.push_back(static_cast<model_line*>(vec_get(model.lines, k)));
  std::stable_sort(syms.begin(), syms.end(), [](auto a, auto b) { return pe_entry_order(a, a->value, b, b->value) < 0; });
  std::stable_sort(lines.begin(), lines.end(), [](auto a, auto b) { return pe_entry_order(a, a->start, b, b->start) < 0; });
  std::vector<pe_entry> out;
  size_t i = 0, k = 0;
  while (i < lines.size() || k < syms.size()) {
    pe_entry e;
    int c = i == lines.size() ? 1 : k == syms.size() ? -1 : pe_entry_order(lines[i], lines[i]->start, syms[k], syms[k]->value);
    if (c <= 0) e.line = lines[i++];
    if (c >= 0) e.symbol = syms[k++];
    out.push_back(e);
  }
  return out;
}

void put_upper(FILE* out, const char* name) {
  for (const char* p = name; *p; p++) fputc(toupper(static_cast<unsigned char>(*p)), out);
  fputc(0, out);
}

}  // namespace

bool pe_write(FILE* out, const char* path) {
  std::vector<pe_entry> entries = merged_entries();
  uint32_t n_files = vec_size(model.files);
  std::vector<uint32_t> numbers(n_files + 1, 0);
  uint32_t listed = 0;
  for (uint32_t f = 1; f <= n_files; f++) {
    model_file* file = model_file_at(f);
    if (file->n_symbols || file->n_lines) numbers[f] = ++listed;
  }
  if (entries.size() > 0xFFFF) msg_report(MSG_PE_TOO_MANY, "records", path, static_cast<unsigned>(entries.size()));
  if (listed > 0xFF) msg_report(MSG_PE_TOO_MANY, "files", path, listed);
  fwrite(MAGIC, 1, MAGIC_SIZE, out);
  fputc(static_cast<int>(entries.size() >> 8 & 0xFF), out);
  fputc(static_cast<int>(entries.size() & 0xFF), out);
  fputc(static_cast<int>(listed & 0xFF), out);
  for (uint32_t f = 1; f <= n_files; f++)
    if (numbers[f]) put_upper(out, model_file_at(f)->name);
  for (const pe_entry& e : entries) {
    uint32_t address = e.line ? e.line->start : e.symbol->value;
    uint8_t b[7] = {static_cast<uint8_t>(address), static_cast<uint8_t>(address >> 8),
                    static_cast<uint8_t>(address >> 16), static_cast<uint8_t>(address >> 24),
                    static_cast<uint8_t>(e.line ? numbers[e.line->file] : 0),
                    static_cast<uint8_t>(e.line ? e.line->number >> 8 : 0), static_cast<uint8_t>(e.line ? e.line->number : 0)};
    fwrite(b, 1, sizeof b, out);
    put_upper(out, e.symbol ? e.symbol->name : "");
  }
  return true;
}
