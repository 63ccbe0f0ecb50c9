/* putch.c - the character output of printf and its relatives when the
   program supplies none: the character goes nowhere. A program's own putch
   (a serial port, a display) takes its place, since the library module is
   taken only for a name the program leaves undefined. sprintf and vsprintf
   never call it, yet the formatting engine names it. */
#include <stdio.h>

void putch(char c)
{
	(void)c;
}
