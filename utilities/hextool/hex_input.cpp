// Reading the input hex files into the image, in the order given. Data
// records inside an input's range are stored at their address plus the
// input's offset, owned by the input (kind 9 + its index, forced with '+').
#include <cstdlib>
#include <cstring>

#include "ferrin.h"
#include "ihex.h"
#include "msg.h"
#include "msg_numbers.h"

static void bad_character(const hex_input* in) {
  msg_set_position(in->path, nullptr, nullptr, nullptr);
  msg_report(MSG_BAD_HEX_CHARACTER);
  msg_exit(1);
}

static void store_data(const hex_input* in, const ihex_record* rec, uint32_t upper, uint8_t attr) {
  uint32_t address = upper | rec->address;
  for (int i = 0; i < rec->count; i++, address++)
    if (address >= in->start && address <= in->end) store_byte(rec->data[i], address + in->offset, attr);
}

static void read_input(int index) {
  hex_input* in = &R.inputs[index];
  uint8_t attr = static_cast<uint8_t>((KIND_INPUT + index) | in->forced);
  if (in->size && memchr(in->data, 0, in->size)) bad_character(in);   // a NUL byte, even between records
  ihex_reader r;
  ihex_reader_init(&r, in->data, in->size);
  ihex_record rec;
  uint32_t upper = 0;
  for (;;) {
    ihex_status st = ihex_read_header(&r, &rec);
    if (st == IHEX_NO_RECORD) {
      msg_report(MSG_NO_END_RECORD, in->path);
      return;
    }
    if (st != IHEX_OK) bad_character(in);
    if (rec.type == IHEX_END) return;
    if (rec.type != IHEX_DATA && rec.type != IHEX_LINEAR) {
      msg_report(MSG_RECORD_TYPE, rec.type, static_cast<int>(r.records), in->path);
      msg_exit(1);
    }
    if (ihex_read_body(&r, &rec) != IHEX_OK) bad_character(in);
    if (rec.type == IHEX_DATA)
      store_data(in, &rec, upper, attr);
    else
      upper = static_cast<uint32_t>((rec.count > 0 ? rec.data[0] : 0) << 8 | (rec.count > 1 ? rec.data[1] : 0)) << 16;
    if (!rec.sum_ok) msg_report(MSG_HEX_CHECKSUM, in->path, static_cast<int>(r.records));
  }
}

void read_inputs() {
  for (int i = 0; i < R.n_inputs; i++) {
    read_input(i);
    free(R.inputs[i].data);
    R.inputs[i].data = nullptr;
  }
}
