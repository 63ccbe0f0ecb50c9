// Final assembler listings. The assembler writes, beside each object, a
// listing-record file: the listing's text with every relocatable field left
// open. A LISTRELOC record names that file and the listing to produce; in
// pass 2, when every address is final, each field is computed with the
// relocation evaluator and written in hexadecimal with its digit count.
// CONDITION records hide the text that follows while their value is non-zero.
#include <cstdlib>
#include <cstring>
#include <string>

#include "bindle.h"
#include "bindle_msg_numbers.h"
#include "msg.h"
#include "os.h"

namespace {

// The field's value in hexadecimal, as many digits as the record asks for:
// 1 and 2 digits from the first byte, 3 and 4 from the 2-byte value, 5 to 8
// from the 4-byte value.
void field_text(std::string* out, const uint8_t b[4], uint8_t digits) {
  char s[16] = "";
  uint32_t w2 = get_u16(&L.order, b), w4 = get_u32(&L.order, b);
  switch (digits) {
    case 1: snprintf(s, sizeof s, "%1.1X", b[0] & 0xFu); break;
    case 2: snprintf(s, sizeof s, "%2.2X", b[0]); break;
    case 3: snprintf(s, sizeof s, "%3.3X", w2 & 0xFFFu); break;
    case 4: snprintf(s, sizeof s, "%4.4X", w2); break;
    case 5: snprintf(s, sizeof s, "%5.5lX", static_cast<unsigned long>(w4 & 0xFFFFFu)); break;
    case 6: snprintf(s, sizeof s, "%6.6lX", static_cast<unsigned long>(w4 & 0xFFFFFFu)); break;
    case 7: snprintf(s, sizeof s, "%7.7lX", static_cast<unsigned long>(w4 & 0xFFFFFFFu)); break;
    case 8: snprintf(s, sizeof s, "%8.8lX", static_cast<unsigned long>(w4)); break;
    default: break;
  }
  *out += s;
}

// Evaluation for the listing: the options of relocatable output do not apply.
struct plain_eval {
  bool r = opt.relocatable, l = opt.keep_relocs, lm = opt.keep_relocs_high;
  plain_eval() { opt.relocatable = opt.keep_relocs = opt.keep_relocs_high = false; }
  ~plain_eval() { opt.relocatable = r, opt.keep_relocs = l, opt.keep_relocs_high = lm; }
};

// The listing's text from the records; a damaged record ends it (reported).
void listing_make(const uint8_t* data, size_t size, std::string* out) {
  obj_reader r;
  obj_reader_init(&r, data, size);
  bool hidden = false;
  for (;;) {
    obj_record rec;
    obj_status s = obj_read(&r, &rec);
    L.record_number = static_cast<int>(r.count) + (s != OBJ_OK);   // a bad header: the record it begins
    if (s != OBJ_OK) {
      obj_report_status(&r, s);
      return;
    }
    switch (rec.type) {
      case rec::IDENT: break;
      case rec::CONDEXPR:
        if (!hidden) out->append(reinterpret_cast<const char*>(rec.body), rec.length);
        break;
      case rec::LISTFIELD: {
        if (hidden) break;
        obj_listfield f;
        if (!obj_decode_listfield(&rec, &f) || f.offset > 3) {
          report_malformed(&rec);
          return;
        }
        flush_text();
        out_flush_open();
        plain_eval plain;
        field_relocate(f.contents, f.offset, f.type, f.expr.code, f.expr.length, text_location());
        field_text(out, f.contents, f.digits);
        break;
      }
      case rec::CONDITION: {
        obj_expr e;
        if (!obj_decode_condition(&rec, &e)) {
          report_malformed(&rec);
          return;
        }
        plain_eval plain;
        uint32_t v = 0;
        bool failed = false;
        if (evaluate(e.code, e.length, 0, &v, &failed)) hidden = v != 0;
        break;
      }
      default: return;
    }
  }
}

}  // namespace

void rec_listreloc(const obj_record* r) {
  if (opt.norlf || opt.relocatable) return;
  obj_names2 n;
  if (!obj_decode_names2(r, &n)) return report_malformed(r);
  std::string records = n.first, listing = n.second;
  uint8_t* data = nullptr;
  size_t size = 0;
  if (!os_read_file(records.c_str(), &data, &size)) {
    // Beside the object: the input's folder in front of both names.
    const char* input = L.inputs[static_cast<size_t>(L.cur_input)].path;
    const char* slash = strrchr(input, '/');
    const char* back = strrchr(input, '\\');
    if (back && (!slash || back > slash)) slash = back;
    std::string folder = slash ? std::string(input, static_cast<size_t>(slash - input + 1)) : "";
    if (folder.empty() || !os_read_file((folder + records).c_str(), &data, &size)) {
      msg_report(MSG_LIST_OPEN, records.c_str());
      return;
    }
    records = folder + records;
    listing = folder + listing;
  }
  os_out_file out;
  if (!os_out_open(&out, listing.c_str(), false)) {
    free(data);
    msg_report(MSG_LIST_OPEN, listing.c_str());
    return;
  }
  // Messages name the listing-record file and its record numbers.
  int saved_number = L.record_number;
  msg_set_position(records.c_str(), &L.record_number, nullptr, nullptr);
  std::string text;
  listing_make(data, size, &text);
  free(data);
  fwrite(text.data(), 1, text.size(), out.stream);
  if (!os_out_commit(&out)) msg_report(MSG_WRITE_ERROR, "list file");
  L.record_number = saved_number;
  set_position();
}
