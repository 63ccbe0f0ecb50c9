// The pass table (every pass is a program of the installation's bin folder)
// and the pass command, the ordered argument list a pass is started with.
#include "driver.h"

const pass_info PASSES[N_PASSES] = {
    {"lisker", nullptr},
    {"premac", "Preprocessor"},
    {"parsel", "Parser"},
    {"coriant", "Code generator"},
    {"asteron", "Assembler"},
    {"bindle", "Linker"},
    {"purlow", "Output file conversion"},
    {"ferrin", "Output file conversion"},
    {"vantrel", "Output file conversion"},
    {"shelvan", "Library builder"},
    {"scrivet", "Cross reference"},
};

void pass_add(pass_command* c, const std::string& text) { c->args.push_back({text, false}); }
void pass_add_config(pass_command* c, const std::string& text) { c->args.push_back({text, true}); }
