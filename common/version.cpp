// The product's identity (name, edition, version, release, build), the
// message languages, and the version block the tools print for --ver.
#include <cstdio>
#include <cstring>
#include <string>

#include "os.h"
#include "prog.h"
#include "registry.h"

// Language lookups run over one table in both directions, text to id and id to code, and each has
// a fallback, so neither reports failure. The version block prints the constants below, taking
// only the component from prog_component().
const char* const QUIL18_PRODUCT = "QUIL-18";
const char* const QUIL18_EDITION = "pro";
const char* const QUIL18_VERSION = "9.63";
const char* const QUIL18_RELEASE = "PL2";
const char* const QUIL18_BUILD_DATE = "Feb  3 2009";
const char* const QUIL18_BUILD_NUMBER = "4044";

namespace {

struct language {
  int id;
  const char* names;   // separated by ";" or ","
  const char* code;
};

// Searched in this order; the French name's cedilla is the Latin-1 byte 0xE7.
const language LANGUAGES[] = {
    {LANG_GERMAN, "German;Deutsch", "de"},
    {LANG_ENGLISH, "English", "en"},
    {LANG_FRENCH, "French;Fran\xE7" "ais", "fr"},
    {LANG_INSTALLED, "English", "en"},
};

// Compares whole entries, not prefixes: "Deutsch" matches "German;Deutsch", "Deu" does not.
bool name_in_list(const char* names, const char* text) {
  std::string list = names;
  size_t start = 0;
  while (start <= list.size()) {
    size_t end = list.find_first_of(",;", start);
    // The last entry has no separator after it; for "English" end becomes 7, then start 8 ends the
    // loop.
    if (end == std::string::npos) end = list.size();
    if (os_stricmp(list.substr(start, end - start).c_str(), text) == 0) return true;
    start = end + 1;
  }
  return false;
}

}  // namespace

int lang_by_name(const char* text) {
  for (const language& l : LANGUAGES) {
    // Text must not be null. "English" and "en" stop at the LANG_ENGLISH row, ahead of
    // LANG_INSTALLED with the same texts.
    if (strlen(text) == 2 && os_stricmp(text, l.code) == 0) return l.id;
    if (name_in_list(l.names, text)) return l.id;
  }
  // Unknown text gets this id too, so callers cannot tell it from a match.
  return LANG_INSTALLED;
}

const char* lang_code(int id) {
  for (const language& l : LANGUAGES)
    if (l.id == id) return l.code;
  return "en";
}

int lang_default() { return LANG_ENGLISH; }

void print_version() {
  std::string edition = QUIL18_EDITION;
  // toupper is undefined for negative char values, hence the unsigned char cast.
  for (char& c : edition) c = (char)toupper((unsigned char)c);
  printf("\n");
  printf("Product:\t%s\n", QUIL18_PRODUCT);
  printf("Edition:\t%s\n", edition.c_str());
  printf("Component:\t%s\n", prog_component());
  printf("Version:\t%s%s\n", QUIL18_VERSION, "");
  printf("Build date:\t%s\n", QUIL18_BUILD_DATE);
  printf("Release:\t%s\n", QUIL18_RELEASE);
  printf("Build number:\t%s\n", QUIL18_BUILD_NUMBER);
  fflush(stdout);
}

void setup_hook() {}
