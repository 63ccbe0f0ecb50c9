/* iscntrl.c - a control character. */
#include <ctype.h>

int iscntrl(int c)
{
	return (c >= 0 && c < 0x20) || c == 0x7F;
}
