/* stdio.h - formatted output and the character hooks. The program supplies
   putch (one character out) and getch (one character in); printf and its
   relatives write through putch. The parser checks the formats of calls to
   printf and sprintf and tells the driver which conversions the program
   uses, so that only those are compiled into the formatting routine. A
   format given to vprintf or vsprintf as a variable may convert anything,
   and builds the routine with every conversion; a wrapper of the program's
   own marked with "#pragma printf_check(name) const" has the literal
   formats of its calls read instead, when it hands its own format on. */
#ifndef _STDIO_H_
#define _STDIO_H_

#include <stddef.h>
#include <stdarg.h>

#ifndef EOF
#define EOF (-1)
#endif

extern void putch(char);
extern char getch(void);

#pragma printf_check(printf) const
#pragma printf_check(sprintf) const
#pragma printf_check(vprintf) const
#pragma printf_check(vsprintf) const

extern int printf(const char *, ...);
extern int sprintf(char *, const char *, ...);
extern int vprintf(const char *, va_list);
extern int vsprintf(char *, const char *, va_list);
extern int puts(const char *);

extern int _doprnt(char *, const char *, va_list);

#endif
