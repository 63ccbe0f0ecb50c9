/* ctype.h - character classes of the 7-bit character set; characters
   from 128 to 255 belong to no class. */
#ifndef _CTYPE_H_
#define _CTYPE_H_

extern int isalpha(int);
extern int isupper(int);
extern int islower(int);
extern int isdigit(int);
extern int isxdigit(int);
extern int isspace(int);
extern int ispunct(int);
extern int isalnum(int);
extern int isprint(int);
extern int isgraph(int);
extern int iscntrl(int);
extern int isascii(int);
extern int toupper(int);
extern int tolower(int);

#define toascii(c) ((c) & 0x7F)

#endif
