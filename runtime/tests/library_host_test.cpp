// The C library's logic on the host: its sources compiled for the host with
// the target's fixed widths mapped (build_host_lib.sh, every name prefixed
// q_), compared with the host C library and host float arithmetic: string
// and memory functions on edge lengths, strtol/strtoul/atoi on signs, bases
// and overflow, qsort and bsearch on random arrays, ctype over all 256
// values, sprintf over a table of formats against snprintf, the integer
// routines, the 32-bit float routines bit for bit, the float core in the
// 24-bit format against exact rounding, and the math functions within one
// unit in the last place of the host's float functions.
#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <cstdarg>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <random>
#include <set>
#include <string>
#include <vector>

extern "C" {
// string.h and ctype.h (size_t of the library is the host's unsigned int)
void* q_memcpy(void*, const void*, unsigned);
void* q_memmove(void*, const void*, unsigned);
void* q_memset(void*, int, unsigned);
int q_memcmp(const void*, const void*, unsigned);
void* q_memchr(const void*, int, unsigned);
char* q_strcpy(char*, const char*);
char* q_strncpy(char*, const char*, unsigned);
char* q_strcat(char*, const char*);
char* q_strncat(char*, const char*, unsigned);
int q_strcmp(const char*, const char*);
int q_strncmp(const char*, const char*, unsigned);
int q_stricmp(const char*, const char*);
int q_strnicmp(const char*, const char*, unsigned);
unsigned q_strlen(const char*);
char* q_strchr(const char*, int);
char* q_strrchr(const char*, int);
char* q_strstr(const char*, const char*);
unsigned q_strspn(const char*, const char*);
unsigned q_strcspn(const char*, const char*);
char* q_strpbrk(const char*, const char*);
char* q_strtok(char*, const char*);
int q_isalpha(int), q_isupper(int), q_islower(int), q_isdigit(int), q_isxdigit(int), q_isspace(int),
    q_ispunct(int), q_isalnum(int), q_isprint(int), q_isgraph(int), q_iscntrl(int), q_isascii(int),
    q_toupper(int), q_tolower(int);
// stdlib.h
long q_strtol(const char*, char**, int);
unsigned long q_strtoul(const char*, char**, int);
int q_atoi(const char*);
long q_atol(const char*);
// The library's double is built as a 32-bit float here, so this returns float and is compared with
// strtof, not strtod.
float q_strtod(const char*, char**);
void q_qsort(void*, unsigned, unsigned, int (*)(const void*, const void*));
void* q_bsearch(const void*, const void*, unsigned, unsigned, int (*)(const void*, const void*));
int q_abs(int);
int q_rand(void);
void q_srand(unsigned);
// Returned by value across the C interface, where no compiler checks it, so the members must match
// the library's own in type and order: quotient first, then remainder.
struct q_div_t {
  int quot, rem;
};
q_div_t q_div(int, int);
// stdio.h
int q_sprintf(char*, const char*, ...);
int q_printf(const char*, ...);
int q_vsprintf(char*, const char*, va_list);
int q_vprintf(const char*, va_list);
int q_puts(const char*);
// The library calls this and the test program supplies it. Being declared here gives the
// definition below C linkage, without which the library's C objects could not link to it.
void q_putch(char c);
// run-time routines
uint8_t q___bmul(uint8_t, uint8_t);
uint16_t q___lbmul(uint8_t, uint8_t);
uint16_t q___wmul(uint16_t, uint16_t);
// The 24-bit routines carry their values in 32-bit integers. The tests mask results to the low 24
// bits, so nothing is asserted about the top byte.
uint32_t q___tmul(uint32_t, uint32_t);
uint32_t q___lmul(uint32_t, uint32_t);
// Multiplies in place: the product is stored through the pointer and also returned, and the test
// checks both.
uint32_t q___aslmul(uint32_t*, uint32_t);
uint8_t q___lbdiv(uint8_t, uint8_t), q___lbmod(uint8_t, uint8_t);
int8_t q___abdiv(int8_t, int8_t), q___abmod(int8_t, int8_t);
uint16_t q___lwdiv(uint16_t, uint16_t), q___lwmod(uint16_t, uint16_t);
int16_t q___awdiv(int16_t, int16_t), q___awmod(int16_t, int16_t);
uint32_t q___ltdiv(uint32_t, uint32_t), q___ltmod(uint32_t, uint32_t);
int32_t q___atdiv(int32_t, int32_t), q___atmod(int32_t, int32_t);
uint32_t q___lldiv(uint32_t, uint32_t), q___llmod(uint32_t, uint32_t);
int32_t q___aldiv(int32_t, int32_t), q___almod(int32_t, int32_t);
float q___fladd(float, float), q___flsub(float, float), q___flmul(float, float), q___fldiv(float, float);
float q___asfladd(float*, float), q___flneg(float);
int32_t q___fltol(float);
// The result is a code, not a plain truth value: 0 for less, 1 for greater, 3 for equal, 2 when
// either side is NaN. Bit 0 alone therefore answers "greater or equal".
uint8_t q___flge(float, float);
float q___lbtofl(uint8_t), q___abtofl(int8_t), q___lwtofl(uint16_t), q___awtofl(int16_t), q___lltofl(uint32_t),
    q___altofl(int32_t);
// Values go in and out as bit patterns in IEEE single layout. The tests pass 15 as the last
// argument for the 24-bit format; in fpfromlong the middle argument is 0 for an unsigned and 1 for
// a signed source.
uint32_t q___fpadd(uint32_t, uint32_t, uint8_t), q___fpmul(uint32_t, uint32_t, uint8_t),
    q___fpdiv(uint32_t, uint32_t, uint8_t), q___fpfromlong(uint32_t, uint8_t, uint8_t);
// the 24-bit routines: float a 3-byte object, double arguments carrying it in
// their low three bytes
struct f24 {
  // Least significant byte first; from24 depends on this order.
  uint8_t b[3];
};
f24 q___ftadd(double, double), q___ftsub(double, double), q___ftmul(double, double), q___ftdiv(double, double);
f24 q___ftneg(double);
int32_t q___fttol(double);
uint8_t q___ftge(double, double);
f24 q___lbtoft(uint8_t), q___abtoft(int8_t), q___lwtoft(uint16_t), q___awtoft(int16_t), q___lltoft(uint32_t),
    q___altoft(int32_t);
// math.h over 32-bit doubles
float q_fabs(float), q_floor(float), q_ceil(float), q_fmod(float, float), q_modf(float, float*),
    q_frexp(float, int*), q_ldexp(float, int), q_sqrt(float), q_exp(float), q_log(float), q_log10(float),
    q_pow(float, float), q_sin(float), q_cos(float), q_tan(float), q_asin(float), q_acos(float), q_atan(float),
    q_atan2(float, float), q_sinh(float), q_cosh(float), q_tanh(float);
}

// The library's putch writes here.
static std::string g_putch;
// The string is shared by the whole program and only grows here, so a test that reads it has to
// clear it first.
void q_putch(char c) { g_putch += c; }

namespace {

// Copying the bytes avoids the undefined behaviour of reading a float through an integer pointer,
// and keeps a NaN's bits as they are.
uint32_t bits_of(float f) {
  uint32_t u;
  std::memcpy(&u, &f, 4);
  return u;
}
float float_of(uint32_t u) {
  float f;
  std::memcpy(&f, &u, 4);
  return f;
}
// Comparison functions promise only the sign of their result, so both sides are reduced to -1, 0
// or 1 before they are compared.
int sign_of(int v) { return (v > 0) - (v < 0); }

// ---- string and memory -------------------------------------------------

TEST(LibraryHost, MemoryFunctionsOnEdgeLengths) {
  // A fixed seed makes every run draw the same bytes, so a failing length can be reproduced.
  std::mt19937 rng(1);
  for (unsigned n = 0; n <= 40; n++) {
    // The longest access is a + 20 for 40 bytes, ending at 60, and the furthest move ends at 10 +
    // 5 + 40 = 55. Raising the lengths or offsets means enlarging these arrays.
    unsigned char a[64], b[64], c[64];
    for (auto& x : a) x = static_cast<unsigned char>(rng());
    // Both buffers start out equal and are later compared in full, so a byte written outside the n
    // requested ones fails as surely as a wrong one inside.
    std::memcpy(b, a, sizeof b);
    std::memcpy(c, a, sizeof c);
    q_memcpy(b + 3, a + 20, n);
    std::memcpy(c + 3, a + 20, n);
    ASSERT_EQ(0, std::memcmp(b, c, sizeof b)) << "memcpy " << n;
    // A negative shift moves down and needs a copy from the front; a positive one moves up and
    // needs a copy from the back. The regions overlap once n exceeds the shift: with shift 1 and n
    // 2, byte 11 is both source and destination.
    for (int shift : {-5, -1, 0, 1, 5}) {
      std::memcpy(b, a, sizeof b);
      std::memcpy(c, a, sizeof c);
      q_memmove(b + 10 + shift, b + 10, n);
      std::memmove(c + 10 + shift, c + 10, n);
      ASSERT_EQ(0, std::memcmp(b, c, sizeof b)) << "memmove " << n << " " << shift;
    }
    // The fill value is cut to an unsigned char, so 0x1A5 must store 0xA5. The two buffers are
    // still equal here from the last move.
    q_memset(b + 1, 0x1A5, n);
    std::memset(c + 1, 0x1A5, n);
    ASSERT_EQ(0, std::memcmp(b, c, sizeof b)) << "memset " << n;
    std::memcpy(b, a, sizeof b);
    // Flipping the top bit of the last compared byte puts the difference at the very end, and also
    // reverses the order if bytes are compared as signed. With n zero nothing changes and the
    // result must be 0.
    if (n) b[n - 1] ^= 0x80;
    ASSERT_EQ(sign_of(std::memcmp(a, b, n)), sign_of(q_memcmp(a, b, n))) << "memcmp " << n;
    // The list covers a byte that may be absent, the first and the last byte in range, and a value
    // above 255, which must be cut to a[5] before the search. The inner condition keeps n = 0 from
    // indexing a[-1].
    for (int ch : {0, int(a[0]), int(a[n ? n - 1 : 0]), 0x100 + a[5]})
      ASSERT_EQ(std::memchr(a, ch, n), q_memchr(a, ch, n)) << "memchr " << n << " " << ch;
  }
}

TEST(LibraryHost, StringFunctionsOnEdgeLengths) {
  // Each text is also used as the second operand. The bytes above 0x7F show whether comparison is
  // unsigned, and the repeated prefixes make a search restart: "ab" is found in "aaaaab" at index
  // 4, after four partial matches.
  const char* texts[] = {"", "a", "ab", "hello, world", "\x80\xff high", "aaaaab", "abcabcabd", "  \t x"};
  for (const char* s : texts) {
    for (const char* t : texts) {
      char b[128], c[128];
      ASSERT_EQ(std::strlen(s), q_strlen(s));
      ASSERT_EQ(sign_of(std::strcmp(s, t)), sign_of(q_strcmp(s, t))) << s << "|" << t;
      ASSERT_EQ(sign_of(strcasecmp(s, t)), sign_of(q_stricmp(s, t))) << s << "|" << t;
      for (unsigned n = 0; n <= 14; n++) {
        ASSERT_EQ(sign_of(std::strncmp(s, t, n)), sign_of(q_strncmp(s, t, n))) << s << "|" << t << n;
        ASSERT_EQ(sign_of(strncasecmp(s, t, n)), sign_of(q_strnicmp(s, t, n)));
        // The X fill shows exactly which bytes strncpy writes. For "ab" and n = 5 it must write
        // the two letters and three zeros and leave the X at index 5; for a text of n or more
        // characters it adds no terminator, hence memcmp over the whole buffer.
        std::memset(b, 'X', sizeof b);
        std::memset(c, 'X', sizeof c);
        q_strncpy(b, s, n);
        std::strncpy(c, s, n);
        ASSERT_EQ(0, std::memcmp(b, c, sizeof b)) << "strncpy " << s << n;
        // The buffers may hold no terminator after strncpy, and strncat needs a terminated
        // destination, so both are set afresh. Unlike strncpy, strncat always ends its result with
        // a zero.
        std::strcpy(b, t);
        std::strcpy(c, t);
        q_strncat(b, s, n);
        std::strncat(c, s, n);
        ASSERT_STREQ(c, b);
      }
      std::strcpy(b, t);
      std::strcpy(c, t);
      ASSERT_STREQ(std::strcat(c, s), q_strcat(b, s));
      ASSERT_STREQ(s, q_strcpy(b, s));
      // Both searches run over the same s, so the returned pointers can be compared directly, null
      // for "not found" included.
      ASSERT_EQ(std::strstr(s, t), q_strstr(s, t)) << s << "|" << t;
      ASSERT_EQ(std::strspn(s, t), q_strspn(s, t));
      ASSERT_EQ(std::strcspn(s, t), q_strcspn(s, t));
      ASSERT_EQ(std::strpbrk(s, t), q_strpbrk(s, t));
    }
    // Searching for 0 must find the terminator, not fail. 0xff and -1 become the same char, so
    // both must find the second byte of the text with high bytes.
    for (int ch : {0, int('a'), int('b'), int(' '), 0xff, -1, int('z')}) {
      ASSERT_EQ(std::strchr(s, ch), q_strchr(s, ch)) << s << " " << ch;
      ASSERT_EQ(std::strrchr(s, ch), q_strrchr(s, ch)) << s << " " << ch;
    }
  }
}

TEST(LibraryHost, StrtokSplitsLikeTheHost) {
  // strtok writes zeros into its input, so each implementation gets its own copy. The leading,
  // doubled and trailing separators must not produce empty tokens.
  char a[] = ",,one,,two;three;;", b[sizeof a];
  std::memcpy(b, a, sizeof a);
  char* p = q_strtok(a, ",;");
  char* q = std::strtok(b, ",;");
  while (q) {
    ASSERT_NE(nullptr, p);
    // The tokens lie in different arrays, so their offsets are compared: the first is at 2, after
    // the two commas.
    ASSERT_EQ(q - b, p - a);
    // A null first argument continues from the position kept inside each library. The two
    // positions are independent, which lets the calls alternate.
    p = q_strtok(nullptr, ",;");
    q = std::strtok(nullptr, ",;");
  }
  // The loop stops when the host runs out of tokens; the library must run out at the same step.
  ASSERT_EQ(nullptr, p);
}

// ---- conversions -------------------------------------------------------

TEST(LibraryHost, StrtolSignsBasesAndOverflow) {
  // Besides the range limits, these probe where parsing stops: "0xg" in base 16 yields 0 and ends
  // after the first character, since a prefix without a digit is not a prefix, and "08" in base 0
  // is octal and stops before the 8.
  const char* texts[] = {"0", "-0", "+7", "  42xyz", "\t-42", "2147483647", "2147483648", "-2147483648",
                         "-2147483649", "4294967295", "4294967296", "-1", "99999999999999999999", "0x1F",
                         "0X", "0x", "0xg", "077", "08", "z", "Zz", "101", "-", "+", "", "  ", "0x7fffffff",
                         "-0x80000000", "0x80000000", "ffffffff", "1a2b3c", "  +0x"};
  for (const char* s : texts)
    for (int base : {0, 2, 8, 10, 16, 36, 1, 37}) {
      char *he, *qe;
      // The host parses in 64 bits, so a value beyond 32 bits is still seen in full and can be
      // clamped to what a 32-bit long must return: 2147483648 becomes 2147483647.
      long long h = std::strtoll(s, &he, base);
      long q = q_strtol(s, &qe, base);
      long long want = std::min<long long>(std::max<long long>(h, INT32_MIN), INT32_MAX);
      // These bases are not valid in C, so the expectation is set by hand: the value is 0 and the
      // end pointer stays at the start of the text, whatever the host did with them.
      if (base == 1 || base == 37) want = 0, he = const_cast<char*>(s);
      EXPECT_EQ(want, static_cast<int32_t>(q)) << s << " base " << base;
      EXPECT_EQ(he - s, qe - s) << s << " base " << base;
      // strtoul checks overflow on the magnitude and then applies the sign modulo 2^32. "-1" has
      // magnitude 1 and gives 4294967295 by wrapping, while "4294967296" is too large and gives
      // the same number by saturating.
      unsigned long long mag = static_cast<unsigned long long>(h < 0 ? -h : h);
      uint32_t uwant = mag > UINT32_MAX ? UINT32_MAX : static_cast<uint32_t>(h);
      if (base == 1 || base == 37) uwant = 0;
      EXPECT_EQ(uwant, static_cast<uint32_t>(q_strtoul(s, &qe, base))) << s << " base " << base;
      EXPECT_EQ(he - s, qe - s);
      if (base == 10) {
        EXPECT_EQ(static_cast<int32_t>(want), q_atol(s));
        EXPECT_EQ(static_cast<int32_t>(want), q_atoi(s));
      }
    }
}

TEST(LibraryHost, StrtodWithinOneUnitOfTheHost) {
  const char* texts[] = {"0", "1", "-1.5", "3.14159265", "1e10", "1.5e-10", "  6.02214076e23", "1e38",
                         "3.4e38", "1.17549435e-38", "123456789", "0.000001", "  -0.25x", "1.e5", ".5",
                         "7e", "7e+", "12345.678e-3", "999999999999", "0.1"};
  for (const char* s : texts) {
    char *he, *qe;
    // An exponent letter with no digits after it is not part of the number, so "7e" and "7e+" must
    // both end right after the 7.
    float h = std::strtof(s, &he), q = q_strtod(s, &qe);
    EXPECT_EQ(he - s, qe - s) << s;
    // Neighbouring floats of one sign have neighbouring bit patterns, so the difference of the
    // patterns counts units in the last place. The widening to 64 bits keeps a negative difference
    // from wrapping.
    EXPECT_LE(std::abs(static_cast<int64_t>(bits_of(h)) - static_cast<int64_t>(bits_of(q))), 1) << s;
  }
}

// ---- sorting and searching --------------------------------------------

template <typename T>
int compare(const void* a, const void* b) {
  // Elements are copied out because a void pointer promises no alignment. Comparing twice, where x
  // - y would be shorter, also cannot overflow for wider types.
  T x, y;
  std::memcpy(&x, a, sizeof x);
  std::memcpy(&y, b, sizeof y);
  return (x > y) - (x < y);
}

// An element of seven bytes without padding, a size that is no whole number of 2- or 4-byte words,
// to exercise the sort's handling of odd sizes.
struct seven {
  unsigned char key[3];
  unsigned char rest[4];
};
int compare_seven(const void* a, const void* b) { return std::memcmp(a, b, 3); }

// Each length is sorted with elements of 2, 1 and 7 bytes. The first two are compared with
// std::sort, and the sorted 16-bit array then serves the searches, which need sorted input.
TEST(LibraryHost, QsortAndBsearchOnRandomArrays) {
  std::mt19937 rng(7);
  for (unsigned n : {0u, 1u, 2u, 3u, 5u, 16u, 17u, 100u, 1000u}) {
    std::vector<int16_t> v(n);
    // Short arrays draw from 0 to 9 and so hold many duplicates; longer ones use the whole 16-bit
    // range, negative values included.
    for (auto& x : v) x = static_cast<int16_t>(rng() % (n < 50 ? 10 : 65536));
    std::vector<int16_t> w = v;
    q_qsort(v.data(), n, sizeof(int16_t), compare<int16_t>);
    std::sort(w.begin(), w.end());
    ASSERT_EQ(w, v) << n;
    for (int16_t k : {int16_t(-1), int16_t(3), int16_t(12345)}) {
      void* f = q_bsearch(&k, v.data(), n, sizeof(int16_t), compare<int16_t>);
      bool found = std::binary_search(w.begin(), w.end(), k);
      ASSERT_EQ(found, f != nullptr);
      // With duplicates bsearch may return any matching element, so the value found is checked and
      // not its position.
      if (f) {
        ASSERT_EQ(k, *static_cast<int16_t*>(f));
      }
    }
    std::vector<uint8_t> bytes(n);
    for (auto& x : bytes) x = static_cast<uint8_t>(rng());
    std::vector<uint8_t> sorted = bytes;
    q_qsort(bytes.data(), n, 1, compare<uint8_t>);
    std::sort(sorted.begin(), sorted.end());
    ASSERT_EQ(sorted, bytes);
    std::vector<seven> s(n);
    // Three key bytes of four values each give at most 64 different keys, so arrays of 100 and
    // 1000 elements must contain ties.
    for (auto& x : s)
      for (auto& c : x.key) c = static_cast<unsigned char>(rng() % 4);
    q_qsort(s.data(), n, sizeof(seven), compare_seven);
    // qsort does not promise to keep the order of equal elements, so only the keys of neighbours
    // are compared.
    for (unsigned i = 1; i < n; i++) ASSERT_LE(std::memcmp(s[i - 1].key, s[i].key, 3), 0);
  }
}

TEST(LibraryHost, RandRepeatsFromASeedWithinItsRange) {
  std::vector<int> first, again;
  q_srand(42);
  for (int i = 0; i < 1000; i++) first.push_back(q_rand());
  // Seeding again must put the generator back in the same state, whatever was drawn in between.
  q_srand(42);
  for (int i = 0; i < 1000; i++) again.push_back(q_rand());
  ASSERT_EQ(first, again);
  for (int v : first) ASSERT_TRUE(v >= 0 && v <= 32767);
  // A thousand even draws from 32768 values repeat about 15 times, leaving some 985 distinct, so
  // 900 allows for chance but catches a short cycle.
  ASSERT_GT(std::set<int>(first.begin(), first.end()).size(), 900u);
  // Division truncates toward zero: -7 / 2 gives -3 with remainder -1, not -4 and 1. -32768 / -1
  // gives 32768, which the host's wider int can hold.
  for (int a : {7, -7, 32767, -32768, 0})
    for (int b : {2, -2, 3, 1, -1}) {
      q_div_t d = q_div(a, b);
      ASSERT_EQ(a / b, d.quot) << a << " " << b;
      ASSERT_EQ(a % b, d.rem) << a << " " << b;
    }
  ASSERT_EQ(5, q_abs(-5));
}

// ---- character classes ---------------------------------------------------

TEST(LibraryHost, CtypeOverAll256Values) {
  struct {
    const char* name;
    int (*ours)(int);
    int (*host)(int);
  } rows[] = {{"isalpha", q_isalpha, isalpha}, {"isupper", q_isupper, isupper}, {"islower", q_islower, islower},
              {"isdigit", q_isdigit, isdigit}, {"isxdigit", q_isxdigit, isxdigit},
              {"isspace", q_isspace, isspace}, {"ispunct", q_ispunct, ispunct}, {"isalnum", q_isalnum, isalnum},
              {"isprint", q_isprint, isprint}, {"isgraph", q_isgraph, isgraph}, {"iscntrl", q_iscntrl, iscntrl},
              {"isascii", q_isascii, isascii}};
  // The class functions may return any nonzero value for "yes", so only the truth values are
  // compared. The range starts at -1 for EOF, the one negative argument C defines for the standard
  // ones.
  for (auto& r : rows)
    for (int c = -1; c < 256; c++) ASSERT_EQ(r.host(c) != 0, r.ours(c) != 0) << r.name << " " << c;
  for (int c = -1; c < 256; c++) {
    ASSERT_EQ(toupper(c), q_toupper(c)) << c;
    ASSERT_EQ(tolower(c), q_tolower(c)) << c;
  }
}

// ---- formatted output ---------------------------------------------------

TEST(LibraryHost, SprintfIntegersEqualSnprintf) {
  // Each format is run with each value, and the branches below choose arguments by the letters in
  // the format. A new format must fall into a branch whose argument types it reads, or the calls
  // are undefined.
  const char* formats[] = {"%d", "%5d", "%-5d|", "%05d", "%+d", "% d", "%.3d", "%8.3d", "%-+8.3d|", "%i",
                           "%u", "%o", "%#o", "%x", "%#x", "%X", "%#X", "%#08x", "%.0d", "%.0x", "%#.0o",
                           "%*d", "%-*d|", "%.*d", "%c|%3c|%-3c|", "%%d %%", "%s", "%10s|", "%-10s|", "%.2s",
                           "%10.3s|", "%.0s|", "%05s|"};
  const int values[] = {0, 1, -1, 7, 42, -42, 255, 1000, 32767, -32768, 12345};
  char h[256], q[256];
  for (const char* f : formats)
    for (int v : values) {
      std::string fmt = f;
      int hn, qn;
      // The order of these tests matters: formats with a star take two arguments and must be
      // caught before the plain integer case. "%%d %%" reaches the last branch, where its unused
      // argument is ignored.
      if (fmt.find('s') != std::string::npos) {
        const char* text = v < 0 ? "" : v > 100 ? "longer text" : "abc";
        hn = std::snprintf(h, sizeof h, f, text);
        qn = q_sprintf(q, f, text);
      } else if (fmt.find('*') != std::string::npos) {
        // For negative values the star receives a negative number: -42 % 12 is -6, which as a
        // width means left-justified in 6 columns and as a precision means none given.
        hn = std::snprintf(h, sizeof h, f, v % 12, v);
        qn = q_sprintf(q, f, v % 12, v);
      } else if (fmt.find_first_of("uoxX") != std::string::npos) {
        // Cutting to 16 bits turns -1 into 65535, so the unsigned values stay in a 16-bit range
        // just as the signed ones do.
        unsigned u = static_cast<uint16_t>(v);
        hn = std::snprintf(h, sizeof h, f, u);
        qn = q_sprintf(q, f, u);
      } else if (fmt.find('c') != std::string::npos) {
        int c = 'A' + (v & 15);
        hn = std::snprintf(h, sizeof h, f, c, c, c);
        qn = q_sprintf(q, f, c, c, c);
      } else {
        hn = std::snprintf(h, sizeof h, f, v);
        qn = q_sprintf(q, f, v);
      }
      ASSERT_STREQ(h, q) << f << " " << v;
      ASSERT_EQ(hn, qn) << f << " " << v;
    }
  // The smallest value is written as a subtraction because 2147483648 does not fit a 32-bit long,
  // so it cannot be written as a negated literal there.
  const long longs[] = {0, 1, -1, 2147483647L, -2147483647L - 1, 65536, -100000};
  for (const char* f : {"%ld", "%12ld|", "%-+12ld|", "%lu", "%lx", "%#lX", "%lo", "%.10ld"})
    for (long v : longs) {
      std::string fmt = f;
      if (fmt.find_first_of("uoxX") != std::string::npos) {
        // Where the host's long has 64 bits, -1 would print as sixteen f digits; cut to 32 bits it
        // prints as ffffffff on both sides.
        unsigned long u = static_cast<uint32_t>(v);
        std::snprintf(h, sizeof h, f, u);
        q_sprintf(q, f, u);
      } else {
        std::snprintf(h, sizeof h, f, v);
        q_sprintf(q, f, v);
      }
      ASSERT_STREQ(h, q) << f << " " << v;
    }
  // The %n conversion prints nothing and stores the count written so far, here 3.
  int hn = 0, qn = 0;
  std::snprintf(h, sizeof h, "abc%n def", &hn);
  q_sprintf(q, "abc%n def", &qn);
  ASSERT_STREQ(h, q);
  ASSERT_EQ(hn, qn);
}

TEST(LibraryHost, SprintfFloatsEqualSnprintf) {
  const char* formats[] = {"%f", "%e", "%g", "%E", "%G", "%.0f", "%.1f", "%.2f", "%.3e", "%.0e", "%#.0e",
                           "%#.0f", "%.10f", "%.12e", "%12.4f|", "%-12.4f|", "%012.4f", "%+f", "% e",
                           "%.1g", "%.3g", "%.10g", "%#g", "%#.3g", "%g|%G", "%20.8e|", "%.40f"};
  // The halves and 0.125 are exact ties in binary and show the rounding rule: 2.5 with "%.0f"
  // prints 2. 9.9999 with "%.3e" carries through all its digits to 1.000e+01, and 1e-45f is the
  // smallest subnormal.
  const float values[] = {0.0f, 1.0f, -1.0f, 0.5f, 1.5f, 2.5f, -2.5f, 0.1f, 0.125f, 123.456f, 1e10f, 1e-10f,
                          3.4028235e38f, 1.17549435e-38f, 1e-45f, 9.9999f, 0.99999f, 999999.5f, 1e-5f,
                          123456789.0f, 0.0001f, 0.00001f, 100000.0f, 999999.0f, 9.5f, 0.95f, 0.05f,
                          16777216.0f, 33554432.0f, 6.5f, 7.5f, 1.25f, 0.375f, 1e20f,
                          INFINITY, -INFINITY, NAN};
  char h[512], q[512];
  for (const char* f : formats)
    for (float v : values) {
      // The host prints %#g of 999999.5 as "1.e+06", dropping the zeros that #
      // keeps (it does keep them for 1e6 itself): that one pair is left out.
      if (v == 999999.5f && std::strstr(f, "#") && std::strchr(f, 'g')) continue;
      // A float converts to double without change, so both sides format the same number. It is
      // passed twice because "%g|%G" reads two; the other formats ignore the second.
      double d = v;
      int hn = std::snprintf(h, sizeof h, f, d, d);
      int qn = q_sprintf(q, f, d, d);
      ASSERT_STREQ(h, q) << f << " " << v;
      ASSERT_EQ(hn, qn);
    }
}

// A va_list can only be made inside a variadic function, so this wrapper and the next one exist to
// call the v-forms. After the call ap may only be ended, not read again.
int through_vsprintf(char* b, const char* f, ...) {
  va_list ap;
  va_start(ap, f);
  int n = q_vsprintf(b, f, ap);
  va_end(ap);
  return n;
}
int through_vprintf(const char* f, ...) {
  va_list ap;
  va_start(ap, f);
  int n = q_vprintf(f, ap);
  va_end(ap);
  return n;
}

TEST(LibraryHost, PrintfFamilyWritesThroughPutchOrABuffer) {
  g_putch.clear();
  ASSERT_EQ(4, q_printf("%s=%d;", "x", 5));
  ASSERT_EQ(5, through_vprintf("[%3d]", 7));
  q_puts("end");
  // The three calls append to one string in order, and puts adds the newline itself.
  ASSERT_EQ("x=5;[  7]end\n", g_putch);
  char b[32];
  ASSERT_EQ(5, through_vsprintf(b, "%c%04x", 'z', 0xbeef));
  ASSERT_STREQ("zbeef", b);
}

// ---- integer routines -----------------------------------------------------

TEST(LibraryHost, IntegerRoutinesAgainstHostArithmetic) {
  std::mt19937 rng(3);
  for (int i = 0; i < 20000; i++) {
    // The random shift gives b anything from 1 to 32 bits, so quotients of many sizes occur. With
    // two full-width numbers nearly all would be small.
    uint32_t a = rng(), b = rng() >> (rng() % 32);
    // Every fiftieth round divides by zero at all widths. The narrow divisors also become zero
    // whenever the low bits of b happen to be.
    if (i % 50 == 0) b = 0;
    uint8_t a8 = static_cast<uint8_t>(a), b8 = static_cast<uint8_t>(b);
    uint16_t a16 = static_cast<uint16_t>(a), b16 = static_cast<uint16_t>(b);
    uint32_t a24 = a & 0xFFFFFF, b24 = b & 0xFFFFFF;
    ASSERT_EQ(static_cast<uint8_t>(a8 * b8), q___bmul(a8, b8));
    ASSERT_EQ(static_cast<uint16_t>(a8 * b8), q___lbmul(a8, b8));
    ASSERT_EQ(static_cast<uint16_t>(a16 * b16), q___wmul(a16, b16));
    ASSERT_EQ((a24 * b24) & 0xFFFFFF, q___tmul(a24, b24) & 0xFFFFFF);
    ASSERT_EQ(a * b, q___lmul(a, b));
    // The routine overwrites its first operand, so it works on a copy; a is still needed for the
    // divisions below.
    uint32_t p = a;
    ASSERT_EQ(a * b, q___aslmul(&p, b));
    ASSERT_EQ(a * b, p);
    // unsigned: x/0 all ones, x%0 x
    ASSERT_EQ(b8 ? a8 / b8 : 0xFF, q___lbdiv(a8, b8));
    ASSERT_EQ(b8 ? a8 % b8 : a8, q___lbmod(a8, b8));
    ASSERT_EQ(b16 ? a16 / b16 : 0xFFFF, q___lwdiv(a16, b16));
    ASSERT_EQ(b16 ? a16 % b16 : a16, q___lwmod(a16, b16));
    ASSERT_EQ(b24 ? a24 / b24 : 0xFFFFFF, q___ltdiv(a24, b24));
    ASSERT_EQ(b24 ? a24 % b24 : a24, q___ltmod(a24, b24));
    ASSERT_EQ(b ? a / b : 0xFFFFFFFF, q___lldiv(a, b));
    ASSERT_EQ(b ? a % b : a, q___llmod(a, b));
    // signed: truncating, remainder with the dividend's sign
    int8_t s8 = static_cast<int8_t>(a8), t8 = static_cast<int8_t>(b8);
    int16_t s16 = static_cast<int16_t>(a16), t16 = static_cast<int16_t>(b16);
    // Moving the 24-bit sign up to bit 31 and shifting back extends it: 0xFFFFFF becomes
    // 0xFFFFFF00 and then -1.
    int32_t s24 = static_cast<int32_t>(a24 << 8) >> 8, t24 = static_cast<int32_t>(b24 << 8) >> 8;
    int32_t s32 = static_cast<int32_t>(a), t32 = static_cast<int32_t>(b);
    // Dividing by zero must give -1, the same all-ones pattern as in the unsigned case. -128 / -1
    // is 128 in int and wraps to -128 in the cast, and the routine must wrap likewise.
    ASSERT_EQ(static_cast<int8_t>(t8 ? s8 / t8 : -1), q___abdiv(s8, t8)) << int(s8) << " " << int(t8);
    ASSERT_EQ(static_cast<int8_t>(t8 ? s8 % t8 : s8), q___abmod(s8, t8));
    ASSERT_EQ(static_cast<int16_t>(t16 ? s16 / t16 : -1), q___awdiv(s16, t16));
    ASSERT_EQ(static_cast<int16_t>(t16 ? s16 % t16 : s16), q___awmod(s16, t16));
    ASSERT_EQ((t24 ? s24 / t24 : -1) & 0xFFFFFF, q___atdiv(s24, t24) & 0xFFFFFF);
    ASSERT_EQ((t24 ? s24 % t24 : s24) & 0xFFFFFF, q___atmod(s24, t24) & 0xFFFFFF);
    // Done in 64 bits because -2147483648 / -1 overflows 32 and may trap on the host. Here it
    // gives 2147483648, which the later cast turns back into -2147483648, and the remainder is 0.
    int64_t d64 = t32 ? static_cast<int64_t>(s32) / t32 : -1;
    int64_t m64 = t32 ? static_cast<int64_t>(s32) % t32 : s32;
    ASSERT_EQ(static_cast<int32_t>(d64), q___aldiv(s32, t32));
    ASSERT_EQ(static_cast<int32_t>(m64), q___almod(s32, t32));
  }
}

// ---- floating point -----------------------------------------------------------

// A random float bit pattern, often near the edges: zeros, subnormals,
// infinities, NaN and values close to each other.
uint32_t random_float(std::mt19937& rng) {
  uint32_t r = rng();
  // Each special case gets a tenth of the draws and the plain pattern the other half, which can
  // itself be a NaN. The masks keep the random sign and fraction and force the exponent: case 3
  // lies from 2^125 to below 2^127, so products overflow, and case 4 from 2^-126 to below 2^-125,
  // so differences turn subnormal.
  switch (rng() % 10) {
    case 0: return r & 0x807FFFFF;                    // subnormal or zero
    case 1: return (r & 0x80000000) | 0x7F800000;     // infinity
    case 2: return (r & 0x8000000F) | 0x3F800000;     // near one
    case 3: return (r & 0x80FFFFFF) | 0x7E000000;     // huge
    case 4: return (r & 0x80FFFFFF) | 0x00800000;     // tiny normal
    default: return r;
  }
}

// Host result in the library's terms: NaN stays NaN (any), -0 becomes +0.
void expect_same(float want, float got, const char* what, uint32_t a, uint32_t b) {
  // NaN compares unequal even to itself and its payload is not fixed, so any NaN is accepted. A
  // failed assertion leaves only this helper, not the test that called it.
  if (std::isnan(want)) {
    ASSERT_TRUE(std::isnan(got)) << what << " " << std::hex << a << " " << b;
    return;
  }
  uint32_t w = bits_of(want);
  // Only the expected value is adjusted, so a routine that returns -0 fails.
  if (w == 0x80000000) w = 0;
  ASSERT_EQ(w, bits_of(got)) << what << " " << std::hex << a << " " << b;
}

TEST(LibraryHost, FloatRoutinesBitExactForSingles) {
  std::mt19937 rng(11);
  for (int i = 0; i < 200000; i++) {
    uint32_t a = random_float(rng), b = random_float(rng);
    // Makes b equal to a except perhaps for the sign and the two lowest bits, so that sums and
    // differences cancel almost completely, which independent draws would rarely do.
    if (i % 7 == 0) b = a ^ (rng() & 0x80000003);
    float x = float_of(a), y = float_of(b);
    expect_same(x + y, q___fladd(x, y), "add", a, b);
    expect_same(x - y, q___flsub(x, y), "sub", a, b);
    expect_same(x * y, q___flmul(x, y), "mul", a, b);
    expect_same(x / y, q___fldiv(x, y), "div", a, b);
    ASSERT_EQ(x >= y, (q___flge(x, y) & 1) != 0) << std::hex << a << " " << b;
    // The NaN test has to come first, since every ordered comparison with NaN is false and would
    // end in code 0. The code 2 leaves bit 0 clear, as the check before it needs.
    ASSERT_EQ(x != x || y != y ? 2 : x == y ? 3 : x > y ? 1 : 0, q___flge(x, y)) << std::hex << a << " " << b;
    if (!std::isnan(x)) expect_same(-x, q___flneg(x), "neg", a, 0);
    // Converting a float outside the int range is undefined in C++. The constant rounds to 2^31 as
    // a float, so values up to the one just below it are tested, and NaN fails the comparison and
    // is skipped.
    if (std::fabs(x) < 2147483647.0f) {
      ASSERT_EQ(static_cast<int32_t>(x), q___fltol(x)) << std::hex << a;
    }
    // The routine may change its operand, and the order in which the two arguments are evaluated
    // is open, so it gets a copy and x stays intact for the expected sum.
    float z = x;
    expect_same(x + y, q___asfladd(&z, y), "asadd", a, b);
  }
  for (int i = 0; i < 100000; i++) {
    // The varying shift yields both numbers that a float holds exactly and ones above 2^24 that
    // must be rounded.
    uint32_t v = rng() >> (rng() % 32);
    expect_same(static_cast<float>(v), q___lltofl(v), "lltofl", v, 0);
    expect_same(static_cast<float>(static_cast<int32_t>(v)), q___altofl(static_cast<int32_t>(v)), "altofl", v, 0);
    expect_same(static_cast<float>(static_cast<uint16_t>(v)), q___lwtofl(static_cast<uint16_t>(v)), "lwtofl", v, 0);
    expect_same(static_cast<float>(static_cast<int16_t>(v)), q___awtofl(static_cast<int16_t>(v)), "awtofl", v, 0);
    expect_same(static_cast<float>(static_cast<uint8_t>(v)), q___lbtofl(static_cast<uint8_t>(v)), "lbtofl", v, 0);
    expect_same(static_cast<float>(static_cast<int8_t>(v)), q___abtofl(static_cast<int8_t>(v)), "abtofl", v, 0);
  }
}

// The exact result (in double) rounded to the 24-bit format: 16 significant
// bits, ties to even, subnormals below 2^-126, infinity from 2^128 less half
// a unit; the bits as an IEEE single with the low byte 0.
uint32_t round_to_24(double v) {
  if (std::isnan(v)) return 0x7FC00000;
  uint32_t sign = std::signbit(v) ? 0x80000000 : 0;
  double a = std::fabs(v);
  // Zero is returned without its sign, as the library does, and before the exponent is taken.
  if (a == 0) return 0;
  int e;
  std::frexp(a, &e);  // a = f 2^e, f in [0.5, 1)
  // For 1.0 the exponent is 1, so the last bit is worth 2^-15 and q becomes 32768, a 16-bit
  // number. The lower limit of -141 fixes the step for subnormals, which therefore keep fewer
  // bits.
  int unit = std::max(e - 16, -126 - 15);  // exponent of the last kept bit
  // nearbyint follows the current rounding mode, which must be the default for ties to go to even:
  // 32768.5 gives 32768 and 32769.5 gives 32770.
  double q = std::nearbyint(std::ldexp(a, -unit));
  double r = std::ldexp(q, unit);
  if (r == 0) return 0;
  // Tested after rounding, since rounding can itself reach the limit: 2^128 - 2^111 is 65535.5
  // units of 2^112, goes up to 65536 and so becomes infinity.
  if (r >= std::ldexp(1.0, 128)) return sign | 0x7F800000;
  // r has at most 16 significant bits, so the conversion to float is exact and the low byte is
  // zero.
  return sign | (bits_of(static_cast<float>(r)) & 0x7FFFFFFF);
}

TEST(LibraryHost, FloatCoreRoundsTheShortFormat) {
  std::mt19937 rng(5);
  for (int i = 0; i < 200000; i++) {
    uint32_t a = random_float(rng) & 0xFFFFFF00, b = random_float(rng) & 0xFFFFFF00;
    // The low byte is unused in this format, so the near-equal pairs differ in bits 8 and 9, the
    // two lowest that count, and in the sign.
    if (i % 7 == 0) b = a ^ (rng() & 0x80000300);
    double x = float_of(a), y = float_of(b);
    if (std::isinf(x) || std::isinf(y) || std::isnan(x) || std::isnan(y)) continue;
    ASSERT_EQ(round_to_24(x + y), q___fpadd(a, b, 15)) << std::hex << a << " " << b;
    ASSERT_EQ(round_to_24(x * y), q___fpmul(a, b, 15)) << std::hex << a << " " << b;
    if (y != 0) {
      ASSERT_EQ(round_to_24(x / y), q___fpdiv(a, b, 15)) << std::hex << a << " " << b;
    }
    uint32_t v = rng() >> (rng() % 32);
    // The same 32 bits are converted twice, read first as unsigned and then as signed.
    ASSERT_EQ(round_to_24(static_cast<double>(v)), q___fpfromlong(v, 0, 15)) << v;
    ASSERT_EQ(round_to_24(static_cast<double>(static_cast<int32_t>(v))), q___fpfromlong(v, 1, 15)) << v;
  }
}

// A 24-bit value (the top three bytes of a single) as the routines take it,
// and their result back as the single's bits.
double carry24(uint32_t single) {
  // 1.0 is 0x3F800000 as a single and travels as 0x3F8000 in the low bytes. The double is only a
  // container: its own numeric value means nothing, and arithmetic on it would destroy the bits.
  uint64_t raw = single >> 8;
  double d;
  std::memcpy(&d, &raw, 8);
  return d;
}
// The reverse of carry24: the bytes 00, 80, 3F give 0x3F8000, and the final shift restores
// 0x3F800000 with an empty low byte.
uint32_t from24(f24 v) { return (uint32_t(v.b[0]) | uint32_t(v.b[1]) << 8 | uint32_t(v.b[2]) << 16) << 8; }

TEST(LibraryHost, ShortFloatRoutinesRoundTheShortFormat) {
  std::mt19937 rng(21);
  for (int i = 0; i < 100000; i++) {
    uint32_t a = random_float(rng) & 0xFFFFFF00, b = random_float(rng) & 0xFFFFFF00;
    if (i % 7 == 0) b = a ^ (rng() & 0x80000300);
    double x = float_of(a), y = float_of(b);
    if (std::isinf(x) || std::isinf(y) || std::isnan(x) || std::isnan(y)) continue;
    // The expected value is worked out from the real doubles x and y, while the routine gets the
    // packed forms of the same bits; the two must not be mixed up.
    ASSERT_EQ(round_to_24(x + y), from24(q___ftadd(carry24(a), carry24(b)))) << std::hex << a << " " << b;
    ASSERT_EQ(round_to_24(x - y), from24(q___ftsub(carry24(a), carry24(b)))) << std::hex << a << " " << b;
    ASSERT_EQ(round_to_24(x * y), from24(q___ftmul(carry24(a), carry24(b)))) << std::hex << a << " " << b;
    if (y != 0) {
      ASSERT_EQ(round_to_24(x / y), from24(q___ftdiv(carry24(a), carry24(b)))) << std::hex << a << " " << b;
    }
    ASSERT_EQ(round_to_24(-x), from24(q___ftneg(carry24(a))));
    ASSERT_EQ(x >= y, (q___ftge(carry24(a), carry24(b)) & 1) != 0);
    if (std::fabs(x) < 2147483647.0) {
      ASSERT_EQ(static_cast<int32_t>(x), q___fttol(carry24(a))) << std::hex << a;
    }
    uint32_t v = rng() >> (rng() % 32);
    ASSERT_EQ(round_to_24(double(v)), from24(q___lltoft(v)));
    ASSERT_EQ(round_to_24(double(int32_t(v))), from24(q___altoft(int32_t(v))));
    ASSERT_EQ(round_to_24(double(uint16_t(v))), from24(q___lwtoft(uint16_t(v))));
    ASSERT_EQ(round_to_24(double(int16_t(v))), from24(q___awtoft(int16_t(v))));
    ASSERT_EQ(round_to_24(double(uint8_t(v))), from24(q___lbtoft(uint8_t(v))));
    ASSERT_EQ(round_to_24(double(int8_t(v))), from24(q___abtoft(int8_t(v))));
  }
}

// ---- math ---------------------------------------------------------------------

int64_t ulps(float a, float b) {
  // Two NaNs count as equal. A NaN against a number falls through to the bit patterns and normally
  // comes out far apart.
  if (std::isnan(a) && std::isnan(b)) return 0;
  // Maps the sign-and-magnitude patterns onto one ordered line, so distances also hold across
  // zero. Both zeros map to 0, and the smallest positive and negative subnormals are 2 apart.
  auto key = [](float f) {
    int64_t u = bits_of(f);
    return u & 0x80000000 ? -(u & 0x7FFFFFFF) : u;
  };
  return std::abs(key(a) - key(b));
}

TEST(LibraryHost, ExactMathFunctions) {
  std::mt19937 rng(9);
  for (int i = 0; i < 100000; i++) {
    uint32_t a = random_float(rng), b = random_float(rng);
    float x = float_of(a), y = float_of(b);
    if (std::isnan(x) || std::isinf(x)) continue;
    // These results are asked for without any tolerance. Since ulps treats both zeros alike, a +0
    // passes where the host gives -0, as for the ceiling of -0.5.
    ASSERT_EQ(0, ulps(std::floor(x), q_floor(x))) << x;
    ASSERT_EQ(0, ulps(std::ceil(x), q_ceil(x))) << x;
    ASSERT_EQ(0, ulps(std::fabs(x), q_fabs(x))) << x;
    float hi, qi;
    ASSERT_EQ(0, ulps(std::modf(x, &hi), q_modf(x, &qi))) << x;
    ASSERT_EQ(0, ulps(hi, qi));
    int he, qe;
    ASSERT_EQ(0, ulps(std::frexp(x, &he), q_frexp(x, &qe))) << x;
    ASSERT_EQ(he, qe) << x;
    // Scaling by -40 to 39 binary places takes the tiny and huge inputs into the subnormals and
    // past the largest float, so rounding and overflow are covered too.
    int n = static_cast<int>(rng() % 80) - 40;
    ASSERT_EQ(0, ulps(std::ldexp(x, n), q_ldexp(x, n))) << x << " " << n;
    // The remainder of two floats is itself exactly a float, so equality can be demanded. Pairs
    // whose quotient is 1e30 or more, or overflows to infinity, are left out.
    if (!std::isinf(y) && !std::isnan(y) && y != 0 && std::fabs(x / y) < 1e30f) {
      ASSERT_EQ(0, ulps(std::fmod(x, y), q_fmod(x, y))) << x << " " << y;
    }
  }
}

// The reference is the host's double-precision function rounded to float:
// the correctly rounded result (the host's own float functions are not all
// within one unit: its sinhf and tanhf miss by up to two).
TEST(LibraryHost, MathFunctionsWithinOneUnit) {
  struct {
    const char* name;
    float (*ours)(float);
    double (*host)(double);
    float lo, hi;
  } rows[] = {{"sqrt", q_sqrt, ::sqrt, 0, 1e30f},     {"exp", q_exp, ::exp, -87, 88},
              {"log", q_log, ::log, 1e-30f, 1e30f},   {"log10", q_log10, ::log10, 1e-30f, 1e30f},
              {"sin", q_sin, ::sin, -100, 100},       {"cos", q_cos, ::cos, -100, 100},
              {"tan", q_tan, ::tan, -1.5f, 1.5f},     {"asin", q_asin, ::asin, -1, 1},
              {"acos", q_acos, ::acos, -1, 1},        {"atan", q_atan, ::atan, -100, 100},
              {"sinh", q_sinh, ::sinh, -10, 10},      {"cosh", q_cosh, ::cosh, -10, 10},
              {"tanh", q_tanh, ::tanh, -10, 10}};
  std::mt19937 rng(13);
  for (auto& r : rows) {
    int64_t worst = 0;
    float at = 0;
    for (int i = 0; i < 50000; i++) {
      float x;
      // A positive lower bound marks a range spanning many powers of ten, drawn evenly in the
      // logarithm. An even draw up to 1e30 would land above 1e29 nine times in ten and hardly ever
      // test small arguments.
      if (r.lo > 0)
        x = std::exp(std::log(r.lo) + (std::log(r.hi) - std::log(r.lo)) * (rng() / 4294967296.0f));
      else
        x = r.lo + (r.hi - r.lo) * (rng() / 4294967296.0f);
      int64_t d = ulps(static_cast<float>(r.host(x)), r.ours(x));
      if (d > worst) worst = d, at = x;
    }
    // The worst case is reported once per function and without stopping, so one run shows every
    // function that misses the bound.
    EXPECT_LE(worst, 1) << r.name << " at " << at << ": exact " << r.host(at) << ", ours " << r.ours(at);
  }
}

TEST(LibraryHost, PowAndAtan2) {
  std::mt19937 rng(17);
  for (int i = 0; i < 20000; i++) {
    float x = 0.01f + 100.0f * (rng() / 4294967296.0f), y = -8.0f + 16.0f * (rng() / 4294967296.0f);
    ASSERT_LE(ulps(static_cast<float>(std::pow(double(x), double(y))), q_pow(x, y)), 1) << x << " " << y;
    // A base just above 1 with a large exponent is the hard case: an error in the logarithm is
    // multiplied by up to 20000. The results still fit, as 1.001 to the power 20000 is about
    // 4.8e8.
    float big = 1.0f + 1e-3f * (rng() / 4294967296.0f), e = -20000.0f + 40000.0f * (rng() / 4294967296.0f);
    ASSERT_LE(ulps(static_cast<float>(std::pow(double(big), double(e))), q_pow(big, e)), 1) << big << " " << e;
    // Both signs of both arguments occur, so all four quadrants are covered.
    float a = -10 + 20 * (rng() / 4294967296.0f), b = -10 + 20 * (rng() / 4294967296.0f);
    ASSERT_LE(ulps(static_cast<float>(std::atan2(double(a), double(b))), q_atan2(a, b)), 1) << a << " " << b;
  }
  // A negative base is allowed with a whole exponent, where an odd one keeps the sign and an even
  // one drops it; any other finite exponent has no real result and gives NaN.
  ASSERT_EQ(-8.0f, q_pow(-2.0f, 3.0f));
  ASSERT_EQ(16.0f, q_pow(-2.0f, 4.0f));
  ASSERT_TRUE(std::isnan(q_pow(-2.0f, 0.5f)));
  ASSERT_EQ(1.0f, q_pow(0.0f, 0.0f));
  ASSERT_EQ(INFINITY, q_pow(INFINITY, 2.0f));
  ASSERT_EQ(0.0f, q_pow(INFINITY, -2.0f));
  // 1e39 lies above the largest float, about 3.4e38, and must become infinity. 1e-46 is less than
  // half the smallest subnormal, about 1.4e-45, and must become zero.
  ASSERT_EQ(INFINITY, q_pow(10.0f, 39.0f));
  ASSERT_EQ(0.0f, q_pow(10.0f, -46.0f));
}

}  // namespace
