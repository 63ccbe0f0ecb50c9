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

// Shifts the register left with polynomial 0x8005 but takes the byte's bits lowest first, each
// compared with the register's top bit. From a register of 0, byte 0x80 gives 0x8005, because only
// the eighth step feeds back.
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

// Every getter passes the bytes it consumes through feed, so the CRC follows the cursor without
// help from the record printers. A getter returns false when the file is too short, and the failed
// flag lets only the first such failure be reported.
struct ubrof_reader {
  src_file* in = nullptr;
  uint16_t crc = 0;
  uint32_t count = 0;                  // bytes in the CRC since the last restart
  // The first KEPT bytes since the last restart, held so that a CRC mismatch can show what was
  // summed.
  uint8_t kept[KEPT] = {};
  bool failed = false;

  // The kept bytes are not cleared; count alone says how many of them are current.
  void restart() {
    crc = 0;
    count = 0;
  }
  void feed(uint8_t b) {
    crc = ubrof_crc_update(crc, b);
    // Past KEPT bytes the CRC and count go on but nothing more is stored, so whoever reads kept
    // must cap count at KEPT.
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
  // All or nothing: a short block copies no bytes and moves the cursor to the end, so a later read
  // of even one byte fails too. The caller's buffer must hold n bytes.
  bool block(uint8_t* out, uint32_t n) {
    // Subtracting from the size, rather than adding n to the position, keeps a large n from
    // wrapping round.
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
  // One length byte, then that many characters with no terminator, so at most 255. The length byte
  // enters the CRC as well, through byte().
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

// The bytes run second, minute, hour, day, month, year. The year is not checked, since any byte is
// accepted and printed as 1900 plus its value, and a day or month of 0 passes.
bool stamp_valid(const uint8_t* t) { return t[0] <= 59 && t[1] <= 59 && t[2] <= 23 && t[3] <= 31 && t[4] <= 12; }
bool date_valid(const uint8_t* d) { return d[0] <= 31 && d[1] <= 12; }

// Serves two record forms, told apart by the first byte: nonzero is the version of a program
// header, zero introduces a segment with its list of ranges.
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
    // Bits 1 and 2 of the first header byte pick the width: 0x04 gives (4 & 6) >> 1 = 2, which is
    // "32 bit ". The mask keeps the index within 0 to 3.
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
  // Ranges are printed as they are read, so those before a short read stay in the output.
  for (uint32_t k = 0; k < n; k++) {
    uint32_t start, length;
    if (!r->u32(&start) || !r->u32(&length)) return false;
    fprintf(out, "0x%04lX\t0x%04lX\n", static_cast<unsigned long>(start), static_cast<unsigned long>(length));
  }
  fputc('\n', out);
  return true;
}

// What a record's printer leaves the dump to do.
enum record_end { NEXT_RECORD, END_OF_FILE, DUMP_FAILED };

// The dump's state: the reader and where the data records go.
struct ubrof_dump_state {
  ubrof_reader r;
  FILE* out = nullptr;
  size_t at = 0;                       // the offset of the record's tag
  // Set by an origin record and used by the data records after it.
  uint32_t segment = 0, address = 0;
};

record_end ok(bool read) { return read ? NEXT_RECORD : DUMP_FAILED; }

record_end program_or_segment(ubrof_dump_state* d) { return ok(program_record(&d->r, d->out)); }

record_end data_record(ubrof_dump_state* d) {
  // The length is a single byte, so a block of at most 255 always fits the buffer.
  uint8_t n, data[256];
  if (!d->r.byte(&n) || !d->r.block(data, n)) return DUMP_FAILED;
  fprintf(d->out, "Data: %d bytes in seg %d at 0x%lX\n", n, static_cast<int>(d->segment), static_cast<unsigned long>(d->address));
  if (run.verbose >= 1) hex_dump(d->out, d->address, 16, data, n, "%04lX:", true);
  // Lets data records follow one another without a new origin: 16 bytes at 0x100 leave the next
  // record at 0x110.
  d->address += n;
  return NEXT_RECORD;
}

record_end crc_record(ubrof_dump_state* d) {
  ubrof_reader& r = d->r;
  // Must be taken before the stored value is read, because u16 feeds those two bytes into the
  // running CRC. The record's own tag has already been fed and so is part of the sum.
  uint16_t computed = r.crc;
  uint32_t stored;
  if (!r.u16(&stored)) return DUMP_FAILED;
  // Takes the two stored CRC bytes back out of the count; the tag remains in it.
  uint32_t covered = r.count - 2;
  if (stored == computed) {
    if (run.verbose >= 1) fprintf(d->out, "CRC matched at %lX\n", static_cast<unsigned long>(d->at));
    // The next span starts just after the stored CRC, with the tag of the following record.
    r.restart();
    return NEXT_RECORD;
  }
  msg_report(1049, static_cast<unsigned long>(covered), computed);
  // Uses the full count, so the stored CRC bytes appear at the end of the dump when they fall
  // within KEPT.
  if (run.verbose >= 1) hex_dump(d->out, 0, 16, r.kept, std::min<size_t>(r.count, KEPT), "%04lX:", true);
  return DUMP_FAILED;
}

record_end statement_record(ubrof_dump_state* d) {
  uint32_t line, seg, end, last;
  uint8_t flag;
  if (!d->r.u16(&line) || !d->r.u16(&seg) || !d->r.u16(&end) || !d->r.byte(&flag) || !d->r.u16(&last)) return DUMP_FAILED;
  fprintf(d->out, "Statement: line %u", line);
  if (end != line) fprintf(d->out, "-%u", end);
  fprintf(d->out, " seg %X flags %X %X\n", seg, flag, last);
  return NEXT_RECORD;
}

// Read and not shown.
record_end type_record(ubrof_dump_state* d) {
  uint32_t n;
  uint8_t kind;
  static std::string text;   // static: a fatal message may end the dump here
  text.clear();
  // Only kind 17 carries a string. It has to be consumed although it is not shown, or the next tag
  // would be read from the middle of it.
  return ok(d->r.u16(&n) && d->r.byte(&kind) && (kind != 17 || d->r.string(&text)));
}

record_end symbol_record(ubrof_dump_state* d) {
  uint8_t kind, tail[3];
  uint32_t seg, addr;
  static std::string name;   // static: a fatal message may end the dump here
  name.clear();
  if (!d->r.byte(&kind) || !d->r.u16(&seg) || !d->r.u32(&addr) || !d->r.string(&name) || !d->r.block(tail, 3)) return DUMP_FAILED;
  static const char* const kinds[5] = {"public/abs ", "public/reloc ", "local/abs ", "local/reloc ", "external "};
  static const char* const segs[7] = {"CODE ", "DATA ", "XDATA ", "IDATA ", "BIT ", "REGISTER ", "CONST "};
  FILE* out = d->out;
  fputs("Symbol; ", out);
  // Kinds and segments count from 1, so kind 2 prints kinds[1], "public/reloc ". Values outside
  // the tables, 0 included, are printed as numbers.
  if (kind >= 1 && kind <= 5) fputs(kinds[kind - 1], out);
  else fprintf(out, "type?? 0x%02X ", kind);
  if (seg >= 1 && seg <= 7) fputs(segs[seg - 1], out);
  else fprintf(out, "segment 0x%X ", seg);
  fprintf(out, "addr = 0x%lX  \"%s\"", static_cast<unsigned long>(addr), name.c_str());
  if (tail[0] || tail[1] || tail[2]) fprintf(out, " %02X %02X %02X", tail[0], tail[1], tail[2]);
  fputc('\n', out);
  return NEXT_RECORD;
}

record_end origin_record(ubrof_dump_state* d) {
  uint8_t seg;
  // The segment is one byte here but two in symbol and statement records.
  if (!d->r.byte(&seg) || !d->r.u32(&d->address)) return DUMP_FAILED;
  d->segment = seg;
  if (run.verbose >= 1) fprintf(d->out, "Origin 0x%lX in segment %d\n", static_cast<unsigned long>(d->address), seg);
  return NEXT_RECORD;
}

record_end debug_record(ubrof_dump_state* d) {
  uint8_t five[5], s[6];
  static std::string name;   // static: a fatal message may end the dump here
  name.clear();
  if (!d->r.block(five, 5) || !d->r.string(&name) || !d->r.block(s, 6)) return DUMP_FAILED;
  // The whole record is consumed before the stamp is judged, and nothing of it is printed when the
  // stamp is bad.
  if (!stamp_valid(s)) {
    msg_report(1050);
    return DUMP_FAILED;
  }
  fputs("Debug record: ", d->out);
  static const uint8_t usual[5] = {0x00, 0xB9, 0x00, 0x00, 0x00};
  // These five bytes are shown only when they differ from the usual ones.
  if (memcmp(five, usual, 5) != 0) fprintf(d->out, "%02X %02X %02X %02X %02X ", five[0], five[1], five[2], five[3], five[4]);
  fprintf(d->out, "\"%s\" modified %d/%d/%d %02d:%02d:%02d\n", name.c_str(), s[5] + 1900, s[4], s[3], s[2], s[1], s[0]);
  return NEXT_RECORD;
}

record_end aux_record(ubrof_dump_state* d) {
  uint8_t two[2];
  if (!d->r.block(two, 2)) return DUMP_FAILED;
  fprintf(d->out, "Aux record: 0x%02X 0x%02X\n", two[0], two[1]);
  return NEXT_RECORD;
}

record_end translator_record(ubrof_dump_state* d) {
  uint8_t two[2];
  static std::string text;   // static: a fatal message may end the dump here
  text.clear();
  if (!d->r.block(two, 2) || !d->r.string(&text)) return DUMP_FAILED;
  fprintf(d->out, "Translator: 0x%02X 0x%02X \"%s\"\n", two[0], two[1], text.c_str());
  return NEXT_RECORD;
}

record_end version_record(ubrof_dump_state* d) {
  uint8_t v, bytes[13];
  if (!d->r.byte(&v) || !d->r.block(bytes, 13)) return DUMP_FAILED;
  FILE* out = d->out;
  fprintf(out, "UBROF version %d\n", v);
  static const uint8_t usual[13] = {0x00, 0x00, 0x05, 0xBA, 0x02, 0xBE, 0xFF, 0xBF, 0x02, 0xC0, 0xFF, 0xC1, 0x05};
  // With the usual 13 bytes only the version line is printed; a difference is shown in full but
  // does not stop the dump.
  if (memcmp(bytes, usual, 13) == 0) return NEXT_RECORD;
  fputs("Funny BD record; should be:\nBD 06 ", out);
  for (uint8_t u : usual) fprintf(out, "%02X ", u);
  fprintf(out, "but was:\nBD %02X ", v);
  for (uint8_t u : bytes) fprintf(out, "%02X ", u);
  fputc('\n', out);
  return NEXT_RECORD;
}

record_end c0_record(ubrof_dump_state* d) {
  uint8_t six[6];
  if (!d->r.block(six, 6)) return DUMP_FAILED;
  fprintf(d->out, "C0 record: %02X %02X %02X %02X %02X %02X\n", six[0], six[1], six[2], six[3], six[4], six[5]);
  return NEXT_RECORD;
}

// Reads nothing more, so whatever follows the end tag is ignored.
record_end end_record(ubrof_dump_state*) { return END_OF_FILE; }

// The records by tag; any other tag is message 1052.
const struct {
  uint8_t tag;
  record_end (*dump)(ubrof_dump_state*);
} records[] = {
    {0x01, program_or_segment}, {0x02, program_or_segment}, {0x39, data_record},       {0x3F, crc_record},
    {0x47, statement_record},   {0x4A, type_record},        {0x4C, symbol_record},     {0x51, origin_record},
    {0x52, debug_record},       {0x53, aux_record},         {0x54, translator_record}, {0xBD, version_record},
    {0xC0, c0_record},          {0xFF, end_record},
};

record_end dump_record(ubrof_dump_state* d, uint8_t tag) {
  // Each printer alone knows how long its record is, so an unknown tag cannot be skipped and ends
  // the dump.
  for (const auto& k : records)
    if (k.tag == tag) return k.dump(d);
  msg_report(1052);
  return DUMP_FAILED;
}

// The first byte and the file's time stamp; false after the message.
bool dump_file_stamp(ubrof_dump_state* d) {
  uint8_t b;
  // Going through the reader puts the first byte and the stamp into the first CRC span.
  if (!d->r.byte(&b)) return false;
  if (b != 0xA5) {
    msg_report(1047);
    return false;
  }
  uint8_t t[6];
  if (!d->r.block(t, 6)) return false;
  if (!stamp_valid(t)) {
    msg_report(1048);
    return false;
  }
  fprintf(d->out, "UBROF file: %d/%d/%d %02d:%02d:%02d ", t[5] + 1900, t[4], t[3], t[2], t[1], t[0]);
  return true;
}

}  // namespace

bool ubrof_check(src_file* in) {
  // Seven bytes are the marker and the six-byte stamp. They are looked at in place, so the cursor
  // does not move.
  if (in->size < 7 || in->data[0] != 0xA5) return false;
  return stamp_valid(in->data + 1);
}

bool ubrof_read(src_file*) { return true; }
bool ubrof_write(FILE*, const char*) { return true; }

bool ubrof_dump(src_file* in, FILE* out) {
  ubrof_dump_state d;
  d.r.in = in;
  d.out = out;
  // An empty file is reported but counts as dumped, unlike one that ends later.
  if (in->size == 0) {
    msg_report(1044);
    return true;
  }
  if (!dump_file_stamp(&d)) return false;
  for (;;) {
    // Noted before the tag is read, so that a matched CRC is reported at the offset of its tag.
    d.at = in->pos;
    uint8_t tag;
    if (!d.r.byte(&tag)) return false;
    record_end end = dump_record(&d, tag);
    // Only the end record makes the dump succeed; running out of bytes while looking for a tag
    // returns false above.
    if (end != NEXT_RECORD) return end == END_OF_FILE;
  }
}
