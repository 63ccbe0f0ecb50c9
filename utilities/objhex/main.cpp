// purlow: converts an absolute object file into a programming or executable
// file (Intel HEX by default).
//
//   purlow [options] [object-file [output-file]]     (defaults l.obj, l.hex)
//
// The whole image is held in memory. The output and the symbol file are
// written beside their final names and renamed over them when complete, so
// a failed run leaves no partial file behind.
#include <cstdio>
#include <cstdlib>

#include "msg.h"
#include "msg_numbers.h"
#include "os.h"
#include "prog.h"
#include "purlow.h"

purlow_run P;

static os_out_file the_output;    // the output while it is being written
static os_out_file the_symbols;   // the -S file while it is being written

void prog_exit(int status) {
  if (the_output.stream) os_out_abandon(&the_output);
  if (the_symbols.stream) os_out_abandon(&the_symbols);
  os_exit(status);
}

// The object is read whole before anything is written, but a failed run
// removes its outputs: neither may name the object.
static void check_outputs() {
  const char* outputs[] = {P.set.output, P.set.symbol_file};
  for (const char* o : outputs)
    if (o && os_same_file(o, P.set.object)) msg_report(MSG_OUTPUT_IS_INPUT);
}

// The -S file; with -P (not -N) the symbols go into the output instead.
static void open_symbol_file() {
  if (!P.set.symbol_file || (P.set.header601a && !P.set.header32)) return;
  if (!os_out_open(&the_symbols, P.set.symbol_file, false)) {
    msg_report(MSG_CANT_OPEN, "symbol", P.set.symbol_file);
    msg_exit(1);
  }
  P.symfile = the_symbols.stream;
}

// The low 16 bits of v into the image at *a, low byte first.
static void store_word_le(uint32_t* a, uint32_t v) {
  uint8_t b[2] = {static_cast<uint8_t>(v), static_cast<uint8_t>(v >> 8)};
  store_bytes(b, *a, 2);
  *a += 2;
}

// -R/-L: the count and the items go into the image at the -R symbol's
// value, each a 16-bit word low byte first (long ones followed by their high
// word).
static void place_relocation_table() {
  const settings* s = &P.set;
  if (!s->relocate || s->segmented || s->header601a || s->header32 || (s->group && s->long_relocs)) return;
  if (s->mz && dos_header_table()) return;   // the "MZ" header carries it
  uint32_t a = P.reloc_place;
  store_word_le(&a, P.n_relocs);
  for (uint32_t i = 0; i < P.n_relocs; i++) {
    store_word_le(&a, P.relocs[i]);
    if (s->long_relocs) store_word_le(&a, P.relocs[i] >> 16);
  }
}

// The "_TEXT" bounds stand for "text" when above it; the segment table goes
// into the image at "atxsegadr_".
static void prepare_symbols() {
  uint32_t* w = P.well_known;
  if (w[WK_H_TEXT] > w[WK_HTEXT]) {
    w[WK_HTEXT] = w[WK_H_TEXT];
    w[WK_LTEXT] = w[WK_L_TEXT];
    w[WK_BTEXT] = w[WK_B_TEXT];
  }
  if (!w[WK_ATXSEGADR] || P.n_segments == 0) return;
  for (int i = 0; i < P.n_segments; i++) {
    uint8_t e[12];
    put_long(e, P.segments[i].address);
    put_long(e + 4, P.segments[i].size);
    put_word(e + 8, P.segments[i].value16);
    put_word(e + 10, P.segments[i].kind == 1 ? 1 : 0);
    store_bytes(e, w[WK_ATXSEGADR] + 12 * static_cast<uint32_t>(i), 12);
  }
}

static void write_output(layout l) {
  if (!os_out_open(&the_output, P.set.output, layout_is_binary(l))) {
    msg_report(MSG_CANT_OPEN, "output", P.set.output);
    msg_exit(1);
  }
  P.out = the_output.stream;
  write_layout(l);
  if (!os_out_commit(&the_output)) {
    msg_report(MSG_CLOSE_ERROR);
    msg_exit(1);
  }
}

static void close_symbol_file() {
  if (P.symfile && !os_out_commit(&the_symbols)) {
    msg_report(MSG_WRITE_ERROR, P.set.symbol_file);
    msg_exit(1);
  }
}

int main(int argc, char** argv) {
  prog_start(&argc, &argv, "purlow", "purlow", PROG_PROMPT);
  parse_arguments(argc, argv);          // options, object and output names
  check_outputs();                      // neither output names the object
  read_checksum_list();                 // -C entries, before anything is read
  open_symbol_file();                   // -S
  read_object(P.set.object);            // the image, symbols and relocations
  place_relocation_table();             // -R/-L into the image
  apply_checksum_list();                // -C sums into the image
  sort_pages(&P.img);                   // pages in address order
  prepare_symbols();                    // well-known symbols, segment table entries
  sort_pages(&P.img);
  write_output(chosen_layout());        // the chosen layout
  close_symbol_file();
  image_reset(&P.img);
  prog_exit(msg_failed() ? 1 : 0);
  return 0;
}
