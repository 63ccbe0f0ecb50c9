// Shared by vantrel's fuzz targets: a fatal message ends one input (through
// prog_exit and a jump back), never the process; messages are dropped;
// the model, the scope tree and the run settings start afresh per input.
// The message file is opened once from the source tree (QUIL18_SOURCE, as
// the tests set it): without one, every message searched the registry and
// the installation folders for it again.
#pragma once
#include <csetjmp>
#include <cstdint>
#include <cstdlib>
#include <new>
#include <string>

#include "msg.h"
#include "vantrel.h"

inline jmp_buf fuzz_env;
inline void fuzz_quiet(const char*) {}

inline void fuzz_reset() {
  static bool ready = false;
  if (!ready) {
    if (const char* source = getenv("QUIL18_SOURCE")) msg_open((std::string(source) + "/dat/en_msgs.txt").c_str());
    msg_set_sink(fuzz_quiet);
    msg_set_emax(1000000);
    ready = true;
  }
  model_reset();
  sdb_reset();
  byte_order = 0;
  run.~run_settings();
  new (&run) run_settings();
}

// One stream to nowhere for the whole run (a fatal message may jump out of
// any handler that writes to it).
inline FILE* fuzz_null() {
  static FILE* out = fopen("/dev/null", "w");
  return out;
}

// One input through a format's check, read and dump (those it has; the dump
// at the verbose level given), then the model's post-processing.
inline void fuzz_check_read_dump(const format_desc* f, const uint8_t* data, size_t size, int dump_verbose = 0) {
  src_file in;
  src_init(&in, "fuzz", data, size);
  if (f->check) f->check(&in);
  in.pos = 0;
  if (f->read) f->read(&in);
  in.pos = 0;
  run.verbose = dump_verbose;
  if (f->dump && fuzz_null()) f->dump(&in, fuzz_null());
  run.verbose = 0;
  model_finish();
}

// Writes the model in every format that has a writer, to nowhere.
inline void fuzz_write_all() {
  if (!fuzz_null()) return;
  for (const format_desc& f : format_table)
    if (f.write) f.write(fuzz_null(), "/dev/null");
}
