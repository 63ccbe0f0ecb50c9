// Fuzz target: any bytes read as an object module, with both body limits,
// and every body walked through its decoder, never read outside the input.
#include <cstdint>
#include <cstdlib>
#include <vector>

#include "objrec.h"
#include "os.h"

void prog_exit(int status) { os_exit(status); }

static void read_module(const uint8_t* data, size_t size, uint16_t limit) {
  obj_reader r;
  obj_reader_init(&r, data, size, limit);
  obj_record rec;
  while (obj_read(&r, &rec) == OBJ_OK) obj_check_body(&rec);
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  std::vector<uint8_t> copy(data, data + size);   // exact size: the sanitizer sees any overrun
  read_module(copy.data(), copy.size(), OBJ_BODY_MAX);
  read_module(copy.data(), copy.size(), OBJ_BODY_MAX_TOOLS);
  return 0;
}
