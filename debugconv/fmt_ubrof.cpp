// UBROF object files: recognised by their first byte (0xA5) and time stamp,
// and dumped record by record with every CRC record checked against the
// CRC of the bytes since the previous one. A UBROF file adds nothing to the
// model and none is written. Every byte, block and string is read against
// the end of the file.
#include <cstring>
#include <string>

#include "msg.h"
#include "msg_numbers.h"
#include "vantrel.h"

uint16_t ubrof_crc_update(uint16_t crc, uint8_t byte) {
  for (int bit = 0; bit < 8; bit++) {
    bool feedback = ((byte >> bit) & 1) != ((crc >> 15) & 1);
    crc = static_cast<uint16_t>(crc << 1);
    if (feedback) crc ^= 0x8005;
  }
  return crc;
}

namespace {

constexpr size_t KEPT = 4096;

struct ubrof_reader {
  src_file* in = nullptr;
  uint16_t crc = 0;
  uint32_t count = 0;                  // bytes in the CRC since the last restart
  uint8_t kept[KEPT] = {};
  bool failed = false;

  void restart() {
    crc = 0;
    count = 0;
  }
  void feed(uint8_t b) {
    crc = ubrof_crc_update(crc, b);
    if (count < KEPT) kept[count] = b;
    count++;
  }
  bool byte(uint8_t* out) {
    if (in->pos >= in->size) {
      if (!failed) msg_report(1044);
      failed = true;
      return false;
    }
    *out = in->data[in->pos++];
    feed(*out);
    return true;
  }
  bool block(uint8_t* out, uint32_t n) {
    if (in->size - in->pos < n) {
      if (!failed) msg_report(1045, n);
      failed = true;
      in->pos = in->size;
      return false;
    }
    memcpy(out, in->data + in->pos, n);
    for (uint32_t k = 0; k < n; k++) feed(out[k]);
    in->pos += n;
    return true;
  }
  bool u16(uint32_t* out) {
    uint8_t b[2];
    if (!block(b, 2)) return false;
    *out = static_cast<uint32_t>(b[0] << 8 | b[1]);
    return true;
  }
  bool u32(uint32_t* out) {
    uint8_t b[4];
    if (!block(b, 4)) return false;
    *out = static_cast<uint32_t>(b[0]) << 24 | static_cast<uint32_t>(b[1]) << 16 | static_cast<uint32_t>(b[2]) << 8 | b[3];
    return true;
  }
  bool string(std::string* out) {
    uint8_t n;
    if (!byte(&n)) return false;
    if (in->size - in->pos < n) {
      if (!failed) msg_report(1046);
      failed = true;
      in->pos = in->size;
      return false;
    }
    out->assign(reinterpret_cast<const char*>(in->data + in->pos), n);
    for (uint32_t k = 0; k < n; k++) feed(in->data[in->pos + k]);
    in->pos += n;
    return true;
  }
};

bool stamp_valid(const uint8_t* t) { return t[0] <= 59 && t[1] <= 59 && t[2] <= 23 && t[3] <= 31 && t[4] <= 12; }
bool date_valid(const uint8_t* d) { return d[0] <= 31 && d[1] <= 12; }

bool program_record(ubrof_reader* r, FILE* out) {
  uint8_t v;
  if (!r->byte(&v)) return false;
  if (v) {
    uint8_t head[2], date[3];
    static std::string name;   // static: a fatal message may end the dump here
    name.clear();
    if (!r->block(head, 2) || !r->block(date, 3) || !r->string(&name)) return false;
    if (!date_valid(date)) {
      msg_report(1051);
      return false;
    }
    fprintf(out, "Program: \"%s\" %d/%d/%d  version %d, language 0x%0X, ", name.c_str(), date[2] + 1900, date[1], date[0], v,
            head[1]);
    if (head[1] == 0) fputs("(Assembler) ", out);
    else if (head[1] == 0x10) fputs("(C) ", out);
    static const char* const widths[4] = {"8 bit ", "16 bit ", "32 bit ", "segmented  "};
    fputs(widths[(head[0] & 6) >> 1], out);
    if (head[0] & 1) fputs("normal bit order", out);
    fputc('\n', out);
    return true;
  }
  uint8_t three[3], flags, n;
  static std::string name;   // static: a fatal message may end the dump here
  name.clear();
  if (!r->block(three, 3) || !r->string(&name) || !r->byte(&flags) || !r->byte(&n)) return false;
  fputs("Segment: ", out);
  if (three[0] || three[1] || three[2]) fprintf(out, "%02X %02X %02X ", three[0], three[1], three[2]);
  fprintf(out, "\"%s\" flags 0x%X\nStart\tLength\n", name.c_str(), flags);
  for (uint32_t k = 0; k < n; k++) {
    uint32_t start, length;
    if (!r->u32(&start) || !r->u32(&length)) return false;
    fprintf(out, "0x%04lX\t0x%04lX\n", static_cast<unsigned long>(start), static_cast<unsigned long>(length));
  }
  fputc('\n', out);
  return true;
}

}  // namespace

bool ubrof_check(src_file* in) {
  if (in->size < 7 || in->data[0] != 0xA5) return false;
  return stamp_valid(in->data + 1);
}

bool ubrof_read(src_file*) { return true; }
bool ubrof_write(FILE*, const char*) { return true; }

bool ubrof_dump(src_file* in, FILE* out) {
  ubrof_reader r;
  r.in = in;
  uint8_t b;
  if (in->size == 0) {
    msg_report(1044);
    return true;
  }
  if (!r.byte(&b)) return false;
  if (b != 0xA5) {
    msg_report(1047);
    return false;
  }
  uint8_t t[6];
  if (!r.block(t, 6)) return false;
  if (!stamp_valid(t)) {
    msg_report(1048);
    return false;
  }
  fprintf(out, "UBROF file: %d/%d/%d %02d:%02d:%02d ", t[5] + 1900, t[4], t[3], t[2], t[1], t[0]);
  uint32_t segment = 0, address = 0;
  for (;;) {
    size_t at = in->pos;
    uint8_t tag;
    if (!r.byte(&tag)) return false;
    switch (tag) {
      case 0x01:
      case 0x02:
        if (!program_record(&r, out)) return false;
        break;
      case 0x39: {
        uint8_t n, data[256];
        if (!r.byte(&n) || !r.block(data, n)) return false;
        fprintf(out, "Data: %d bytes in seg %d at 0x%lX\n", n, static_cast<int>(segment), static_cast<unsigned long>(address));
        if (run.verbose >= 1) hex_dump(out, address, 16, data, n, "%04lX:", true);
        address += n;
        break;
      }
      case 0x3F: {
        uint16_t computed = r.crc;
        uint32_t stored;
        if (!r.u16(&stored)) return false;
        uint32_t covered = r.count - 2;
        if (stored == computed) {
          if (run.verbose >= 1) fprintf(out, "CRC matched at %lX\n", static_cast<unsigned long>(at));
          r.restart();
          break;
        }
        msg_report(1049, static_cast<unsigned long>(covered), computed);
        if (run.verbose >= 1) hex_dump(out, 0, 16, r.kept, std::min<size_t>(r.count, KEPT), "%04lX:", true);
        return false;
      }
      case 0x47: {
        uint32_t line, seg, end, last;
        uint8_t flag;
        if (!r.u16(&line) || !r.u16(&seg) || !r.u16(&end) || !r.byte(&flag) || !r.u16(&last)) return false;
        fprintf(out, "Statement: line %u", line);
        if (end != line) fprintf(out, "-%u", end);
        fprintf(out, " seg %X flags %X %X\n", seg, flag, last);
        break;
      }
      case 0x4A: {
        uint32_t n;
        uint8_t kind;
        static std::string text;   // static: a fatal message may end the dump here
        text.clear();
        if (!r.u16(&n) || !r.byte(&kind) || (kind == 17 && !r.string(&text))) return false;
        break;
      }
      case 0x4C: {
        uint8_t kind, tail[3];
        uint32_t seg, addr;
        static std::string name;   // static: a fatal message may end the dump here
        name.clear();
        if (!r.byte(&kind) || !r.u16(&seg) || !r.u32(&addr) || !r.string(&name) || !r.block(tail, 3)) return false;
        static const char* const kinds[5] = {"public/abs ", "public/reloc ", "local/abs ", "local/reloc ", "external "};
        static const char* const segs[7] = {"CODE ", "DATA ", "XDATA ", "IDATA ", "BIT ", "REGISTER ", "CONST "};
        fputs("Symbol; ", out);
        if (kind >= 1 && kind <= 5) fputs(kinds[kind - 1], out);
        else fprintf(out, "type?? 0x%02X ", kind);
        if (seg >= 1 && seg <= 7) fputs(segs[seg - 1], out);
        else fprintf(out, "segment 0x%X ", seg);
        fprintf(out, "addr = 0x%lX  \"%s\"", static_cast<unsigned long>(addr), name.c_str());
        if (tail[0] || tail[1] || tail[2]) fprintf(out, " %02X %02X %02X", tail[0], tail[1], tail[2]);
        fputc('\n', out);
        break;
      }
      case 0x51: {
        uint8_t seg;
        if (!r.byte(&seg) || !r.u32(&address)) return false;
        segment = seg;
        if (run.verbose >= 1) fprintf(out, "Origin 0x%lX in segment %d\n", static_cast<unsigned long>(address), seg);
        break;
      }
      case 0x52: {
        uint8_t five[5], s[6];
        static std::string name;   // static: a fatal message may end the dump here
        name.clear();
        if (!r.block(five, 5) || !r.string(&name) || !r.block(s, 6)) return false;
        if (!stamp_valid(s)) {
          msg_report(1050);
          return false;
        }
        fputs("Debug record: ", out);
        static const uint8_t usual[5] = {0x00, 0xB9, 0x00, 0x00, 0x00};
        if (memcmp(five, usual, 5) != 0) fprintf(out, "%02X %02X %02X %02X %02X ", five[0], five[1], five[2], five[3], five[4]);
        fprintf(out, "\"%s\" modified %d/%d/%d %02d:%02d:%02d\n", name.c_str(), s[5] + 1900, s[4], s[3], s[2], s[1], s[0]);
        break;
      }
      case 0x53: {
        uint8_t two[2];
        if (!r.block(two, 2)) return false;
        fprintf(out, "Aux record: 0x%02X 0x%02X\n", two[0], two[1]);
        break;
      }
      case 0x54: {
        uint8_t two[2];
        static std::string text;   // static: a fatal message may end the dump here
        text.clear();
        if (!r.block(two, 2) || !r.string(&text)) return false;
        fprintf(out, "Translator: 0x%02X 0x%02X \"%s\"\n", two[0], two[1], text.c_str());
        break;
      }
      case 0xBD: {
        uint8_t v, bytes[13];
        if (!r.byte(&v) || !r.block(bytes, 13)) return false;
        fprintf(out, "UBROF version %d\n", v);
        static const uint8_t usual[13] = {0x00, 0x00, 0x05, 0xBA, 0x02, 0xBE, 0xFF, 0xBF, 0x02, 0xC0, 0xFF, 0xC1, 0x05};
        if (memcmp(bytes, usual, 13) != 0) {
          fputs("Funny BD record; should be:\nBD 06 ", out);
          for (uint8_t u : usual) fprintf(out, "%02X ", u);
          fprintf(out, "but was:\nBD %02X ", v);
          for (uint8_t u : bytes) fprintf(out, "%02X ", u);
          fputc('\n', out);
        }
        break;
      }
      case 0xC0: {
        uint8_t six[6];
        if (!r.block(six, 6)) return false;
        fprintf(out, "C0 record: %02X %02X %02X %02X %02X %02X\n", six[0], six[1], six[2], six[3], six[4], six[5]);
        break;
      }
      case 0xFF: return true;
      default: msg_report(1052); return false;
    }
  }
}
