// Registry lookup: a file-backed store with the registry's semantics (roots,
// keys, typed values, case-blind names), the installation folder and its
// sub-folders, the message languages, and the --ver block. The store lives in
// $QUIL18_REGISTRY, else ${XDG_CONFIG_HOME:-$HOME/.config}/quil18/registry, one
// text file per root, rewritten atomically; the installer and the tools share it.
#pragma once
#include <cstdint>
#include "vec.h"

enum reg_root_code : int { REG_HKCR = 1, REG_HKCC = 2, REG_HKCU = 3, REG_HKLM = 4 };
enum reg_type : uint32_t { REG_T_NONE = 0, REG_T_SZ = 1, REG_T_EXPAND_SZ = 2, REG_T_BINARY = 3, REG_T_DWORD = 4 };
enum : uint32_t {
  REG_OK = 0,
  REG_E_NOT_FOUND = 2,        // key or value absent
  REG_E_ACCESS = 5,           // store cannot be written
  REG_E_MORE_DATA = 234,      // expanded string too long
  REG_E_TYPE = 160,           // the value has another type
  REG_E_NO_MORE = 259,        // end of an enumeration (turned into 0)
};

extern const char* const REG_PRODUCT_KEY;   // Software\MOR-VEL Software\QUIL-18\pro\9.63
extern const char* const REG_RELEASE_KEY;   // ...\PL2

struct reg_value {
  char* data = nullptr;       // new block owned by the caller, absent on error
  uint32_t size = 0;          // bytes, a string's terminating zero included
  uint32_t error = 0;
};
struct reg_key_list {
  int root = 0;
  char* key = nullptr;
  vec* names = nullptr;       // new strings
  uint32_t count = 0;
  uint32_t error = 0;
};
struct reg_value_entry {
  char* name = nullptr;
  char* data = nullptr;
  uint32_t size = 0;
  uint32_t type = 0;
};

const char* reg_root_name(int root);   // "HKEY_LOCAL_MACHINE", ...
uint32_t reg_get_dword(int root, const char* key, const char* name, uint32_t* out);
uint32_t reg_get_dword_ex(int root, const char* key, const char* name, uint32_t* out, uint32_t rights);
uint32_t reg_product_get_dword(const char* name, uint32_t* out);
reg_value reg_get_string(int root, const char* key, const char* name);
reg_value reg_get_string_ex(int root, const char* key, const char* name, uint32_t rights);
char* reg_product_get_string(const char* name);
reg_value reg_get_binary(int root, const char* key, const char* name);
vec* reg_subkeys(int root, const char* key);
reg_key_list reg_enum_keys(int root, const char* key);
uint32_t reg_enum_values(vec* out, int root, const char* key);
uint32_t reg_set_dword(int root, const char* key, const char* name, uint32_t value);
uint32_t reg_set_binary(int root, const char* key, const char* name, const void* data, uint32_t size);
uint32_t reg_set_string(int root, const char* key, const char* name, const char* value);
uint32_t reg_set_expand_string(int root, const char* key, const char* name, const char* value);
uint32_t reg_product_set_dword(const char* name, uint32_t value);
uint32_t reg_delete_value(int root, const char* key, const char* name);
uint32_t reg_delete_tree(int root, const char* key);
// Holds the store's lock across several reads and changes (nested holds and
// the changes inside them share it), so no other program changes the store
// between them.
void reg_hold_store();
void reg_release_store();

// Installation folders: 0 the folder itself, 1 bin, 2 lib, 3 help, 4 include,
// 5 dat, 6 sources, 7 resources.
enum inst_dir : int { DIR_INST = 0, DIR_BIN, DIR_LIB, DIR_HELP, DIR_INCLUDE, DIR_DAT, DIR_SOURCES, DIR_RESOURCES };
char* reg_install_dir(int kind);
char* reg_install_path(int kind, const char* name);
uint32_t reg_set_install_dir(const char* folder);
int reg_env_add(int mode, const char* variable, const char* value);

// Message languages: 7 German, 9 English, 12 French, 255 the installation's.
enum : int { LANG_GERMAN = 7, LANG_ENGLISH = 9, LANG_FRENCH = 12, LANG_INSTALLED = 255 };
int lang_by_name(const char* text);
const char* lang_code(int id);
int lang_default();

// The --ver block, with the component name of the running program.
void print_version();
void setup_hook();

// Product constants shared by banners and version texts.
extern const char* const QUIL18_PRODUCT;     // "QUIL-18"
extern const char* const QUIL18_EDITION;     // "pro"
extern const char* const QUIL18_VERSION;     // "9.63"
extern const char* const QUIL18_RELEASE;     // "PL2"
extern const char* const QUIL18_BUILD_DATE;  // "Feb  3 2009"
extern const char* const QUIL18_BUILD_NUMBER;// "4044"
