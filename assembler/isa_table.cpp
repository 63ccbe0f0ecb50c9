// The look-up of the PIC18 instruction table (pic18_isa.h) by mnemonic, in
// any case, through a small open-addressed hash built on first use.
#include <cstring>

#include "asteron.h"

namespace {

constexpr uint32_t SLOTS = 256;   // open addressing, more than three times the rows
const isa_row* slots[SLOTS];
bool is_built = false;

uint32_t slot_of(const char* lower, size_t len) {
  uint32_t h = 5381;
  for (size_t i = 0; i < len; i++) h = h * 33 + static_cast<unsigned char>(lower[i]);
  return h % SLOTS;
}

void build() {
  for (uint32_t i = 0; i < isa_count; i++) {
    const char* m = isa_table[i].mnemonic;
    uint32_t k = slot_of(m, strlen(m));
    while (slots[k]) k = (k + 1) % SLOTS;
    slots[k] = &isa_table[i];
  }
  is_built = true;
}

}  // namespace

const isa_row* isa_find(const char* word, size_t len) {
  char lower[16];
  if (len == 0 || len >= sizeof lower) return nullptr;
  for (size_t i = 0; i < len; i++) {
    char c = word[i];
    lower[i] = (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c;
  }
  lower[len] = '\0';
  if (!is_built) build();
  for (uint32_t k = slot_of(lower, len); slots[k]; k = (k + 1) % SLOTS)
    if (strcmp(slots[k]->mnemonic, lower) == 0) return slots[k];
  return nullptr;
}
