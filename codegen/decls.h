// Declarations from the intermediate code ([v, [s, [u, [c and [n records)
// with assembler names and parameter layout; the SDB debug file; the list of
// printf features; signature words; constant folding of the small trees that
// declarations and initialisers carry.
#pragma once
#include <cstdint>
#include <cstdio>

#include "reader.h"
#include "symtab.h"
#include "tree.h"

// SDB class letters by storage class.
extern const char sdb_class_letters[6];

void declare_variable(input_source* src);
void declare_struct(input_source* src, bool is_union);
void declare_enum(input_source* src);
void name_members(input_source* src);
uint32_t layout_parameters(cg_symbol* function);
uint32_t signature_word(cg_symbol* function);
void decls_reset();
void decls_end_module();                 // module-local names leave the name table

// Gives a freshly read operator node its type from its children.
void node_set_type(node* n);

// The SDB file.
void sdb_header();
void sdb_position();
void sdb_type_string(cg_type* t);
void write_type_string(FILE* out, cg_type* t);  // the SDB form, followed by a blank
void sdb_write_variable(cg_symbol* s);
void sdb_write_program();                // every function with its block, then the data classes

// The -F listing of printf features.
void list_printf_features();

// Marks every symbol that a statement tree names as used (for the SDB file).
void mark_used_symbols();
