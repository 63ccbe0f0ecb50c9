// The analyser of printf-style format strings. Calls to a function marked by
// the pragma printf_check have their format literal walked conversion by
// conversion: each call of fmt_next returns the kind of argument the next
// conversion needs, and the features the format uses are ORed into a mask
// (the library's printf is then built with only those features).
#include <cstring>

#include "msg.h"
#include "msg_numbers.h"
#include "parsel.h"

namespace {

const char* fmt = nullptr;     // the format bytes
int fmt_len = 0;               // their count (without the terminating zero)
int pos = 0;                   // read position
uint32_t* features = nullptr;  // the mask being built
bool in_conversion = false;    // a '*' returned an argument in the middle of a conversion
int phase = 0;                 // 0 flags, 1 width, 2 precision, 3 modifiers

enum modifier : int { M_NONE, M_H, M_HH, M_L, M_LL };
int mod = M_NONE;

int peek() { return pos < fmt_len ? (unsigned char)fmt[pos] : -1; }

int fail(int number) {
  msg_report(number);
  pos = fmt_len;
  in_conversion = false;
  return FA_ERROR;
}

// Flags, width and precision; returns FA_INT for a '*', FA_NONE when the
// modifiers are reached.
int prefix() {
  static const char flag_chars[] = " +0-#";
  static const uint32_t flag_bits[] = {0x1, 0x2, 0x4, 0x8, 0x20};
  for (int c = peek();; c = peek()) {
    const char* f = c > 0 ? strchr(flag_chars, c) : nullptr;
    if (phase == 0 && f) { *features |= flag_bits[f - flag_chars]; pos++; continue; }
    if (phase <= 1 && c >= '0' && c <= '9') {
      *features |= 0x8000;
      while (peek() >= '0' && peek() <= '9') pos++;
      phase = 2;
      continue;
    }
    if (phase <= 1 && c == '*') { *features |= 0x28000; pos++; phase = 2; return FA_INT; }
    if (phase <= 2 && c == '.') {
      pos++;
      phase = 3;
      if (peek() == '*') { *features |= 0x30000; pos++; return FA_INT; }
      *features |= 0x10000;
      while (peek() >= '0' && peek() <= '9') pos++;
      continue;
    }
    if (f) return fail(MSG_FMT_CHAR);
    phase = 3;
    return FA_NONE;
  }
}

// Length modifiers h, hh, l, ll and the non-standard b.
int modifiers() {
  for (int c = peek();; c = peek()) {
    int m = M_NONE;
    if (c == 'h') m = mod == M_H ? M_HH : M_H;
    else if (c == 'l') m = mod == M_L ? M_LL : M_L;
    else if (c == 'b' || c == 'B') {
      if (mod != M_NONE) return fail(MSG_FMT_MODIFIER_TWICE);
      msg_report(MSG_NONSTANDARD_MODIFIER, "b", "hh");
      *features |= 0x2000000;
      mod = M_HH;
      pos++;
      return FA_NONE;
    } else {
      return FA_NONE;
    }
    if (mod != M_NONE && !((mod == M_H && m == M_HH) || (mod == M_L && m == M_LL)))
      return fail(MSG_FMT_MODIFIER_TWICE);
    if (m == M_LL || m == M_L) *features |= 0x10;
    mod = m;
    pos++;
  }
}

int integer_kind() {
  switch (mod) {
    case M_H: return FA_SHORT;
    case M_HH: return FA_CHAR;
    case M_L: return FA_LONG;
    case M_LL: return FA_LLONG;
    default: return FA_INT;
  }
}

// The conversion letter.
int conversion() {
  int c = peek();
  if (c < 0) return fail(MSG_FMT_END);
  pos++;
  in_conversion = false;
  switch (c) {
    case 'd': case 'i': *features |= 0x80; return integer_kind();
    case 'o': *features |= 0x100; return integer_kind();
    case 'u': *features |= 0x400; return integer_kind();
    case 'x': *features |= 0x400000; return integer_kind();
    case 'X': *features |= 0x200000; return integer_kind();
    case 'c':
      if (mod != M_NONE && mod != M_L) return fail(MSG_FMT_ONLY_L);
      *features |= 0x80000;
      return FA_INT;
    case 's':
      if (mod != M_NONE && mod != M_L) return fail(MSG_FMT_ONLY_L);
      *features |= 0x40000;
      return FA_PCHAR;
    case 'n':
      if (mod != M_NONE && mod != M_L && mod != M_H) return fail(MSG_FMT_ONLY_H_L);
      *features |= 0x200;
      return mod == M_L ? FA_PLONG : mod == M_H ? FA_PSHORT : FA_PINT;
    case 'p': *features |= 0x4000; return FA_POINTER;
    case 'e': case 'E': case 'f': case 'g': case 'G': {
      static const char letters[] = "eEfgG";
      static const uint32_t bits[] = {0x800, 0x840, 0x2000, 0x1000, 0x1040};
      if (mod != M_NONE) return fail(MSG_FMT_NO_MODIFIERS);
      *features |= bits[strchr(letters, c) - letters];
      return FA_DOUBLE;
    }
    default:
      return fail(MSG_FMT_INVALID);
  }
}

}  // namespace

void fmt_start(const char* text, int length, uint32_t* mask) {
  fmt = text;
  fmt_len = length > 0 && text[length - 1] == 0 ? length - 1 : length;
  pos = 0;
  features = mask;
  in_conversion = false;
}

// The argument kind the next conversion needs; FA_END after the last one.
int fmt_next() {
  if (!in_conversion) {
    for (;;) {
      while (pos < fmt_len && fmt[pos] != '%') pos++;
      if (pos >= fmt_len) return FA_END;
      pos++;
      if (peek() == '%') { *features |= 0x100000; pos++; continue; }
      break;
    }
    in_conversion = true;
    phase = 0;
    mod = M_NONE;
  }
  if (phase < 3) {
    int k = prefix();
    if (k != FA_NONE) return k;
  }
  int k = modifiers();
  if (k != FA_NONE) return k;
  return conversion();
}
