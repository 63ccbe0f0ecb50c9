// Points-to analysis of data pointers over the whole program. Every object
// that holds pointer values (a pointer variable, a structure or array with
// pointer members, a parameter block) has a node whose set lists the
// objects those values may point to. Addresses taken, assignments,
// arguments, results, loads and stores through pointers add constraints;
// the closure completes the sets. From a pointer's set come its class word,
// its size, its class letter in the SDB file and the width of its indexes.
#pragma once
#include <cstdint>

#include "lower.h"

// Class-word bits of a pointer.
enum : uint32_t {
  PC_UNKNOWN = 0x1, PC_ACCESS = 0x10000, PC_BANKED = 0x20000, PC_CONST = 0x40000, PC_CONST_FAR = 0xC0000,
  PC_FAR = 0x80000, PC_NULL = 0x100000, PC_FUNCTION = 0x80000000u,
};

// The memory a pointer may reach when its value is not the address of a
// named object: program memory ("ROM"), the first RAM bank for the null
// pointer and byte-wide values ("RAM", small), and all of RAM ("RAM").
enum memory_kind { MEM_ROM, MEM_SMALL_RAM, MEM_RAM };
cg_symbol* memory_object(memory_kind kind);
// The object a pointer to target gets from an integer of type source (null
// when unknown) with the value given.
cg_symbol* memory_object_for(cg_type* target, cg_type* source, int32_t value);

void pt_scan_function(cg_func* f);        // the constraints of a function's lowered statements
void pt_scan_program();                   // initialisers, parameters, bodiless callees, outside values
bool pt_solve();                          // closure; true when a set grew
void pt_finish();                         // class words, sizes and letters of every pointer type
void pt_reset();

bool pt_is_done();
uint32_t pt_class_word(cg_symbol* s);     // of the values a symbol holds
uint32_t pt_class_size(uint32_t word);
char pt_class_letter(uint32_t word);
uint32_t pt_largest_object(cg_symbol* s); // largest object its values may reach (0: unknown)
uint32_t pt_index_width(cg_symbol* s, bool is_signed);   // 0: no limit known
uint32_t index_width_for(uint32_t size, bool is_signed); // of an object of that size (0: unknown)
uint32_t pt_target_count(cg_symbol* s);
bool pt_has_targets(cg_symbol* s);
void pt_dump(FILE* out);
