/*
 * Includes a header with a space in its name, which a dependency line must list too.
 */
#include "my file.h"
int main;
