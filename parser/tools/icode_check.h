// The intermediate-code checker as a function, for the tool and the tests.
#pragma once
#include <cstddef>
#include <string>

// True when text is a well-formed .parsel file; else *error names the first fault.
bool icode_check(const char* text, size_t n, std::string* error);
bool icode_type_ok(const std::string& type_string);
// Operands the code generator's reader takes after an operator text; -1 when unknown.
int icode_reader_arity(const char* text);
