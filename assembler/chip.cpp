// The chip's access bank: the assembler's default RAM select needs the split
// between access RAM and special function registers. It is one past the top of
// the chip's COMMON range in the chip configuration file; without a file, a
// chip or a COMMON line the split is 0x60, as on most parts.
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "asteron.h"
#include "msg.h"
#include "msg_numbers.h"
#include "os.h"
#include "xalloc.h"

// The value of KEY in the section of chip, or null. Lines are "[name]" headers
// and KEY=VALUE pairs; '#' starts a comment line.
static char* section_value(char* text, const char* chip, const char* key) {
  bool in_section = false;
  size_t key_len = strlen(key);
  for (char* line = strtok(text, "\r\n"); line; line = strtok(nullptr, "\r\n")) {
    line = const_cast<char*>(skip_blanks(line));
    if (*line == '[') {
      char* close = strchr(line, ']');
      if (close) *close = '\0';
      in_section = os_stricmp(line + 1, chip) == 0;
    } else if (in_section && os_strnicmp(line, key, key_len) == 0) {
      const char* v = skip_blanks(line + key_len);
      if (*v == '=' || *v == ':') return const_cast<char*>(skip_blanks(v + 1));
    }
  }
  return nullptr;
}

void chip_read_split(const char* chip_file, const char* chip) {
  S.access_split = 0x60;
  if (!chip_file) return;
  unsigned char* data;
  size_t size;
  if (!os_read_file(chip_file, &data, &size)) {
    msg_report(MSG_CANT_OPEN, "chip configuration", chip_file);
    return;
  }
  char* text = static_cast<char*>(xalloc(size + 1));
  memcpy(text, data, size);
  free(data);
  const char* name = chip ? chip : "";
  if (os_strnicmp(name, "PIC", 3) == 0) name += 3;
  char* v = section_value(text, name, "COMMON");
  if (v) {
    char* dash = strchr(v, '-');
    unsigned long hi = dash ? strtoul(dash + 1, nullptr, 16) : 0;
    if (hi > 0 && hi < 0xFF) S.access_split = static_cast<int>(hi + 1);
  }
  free(text);
}
