/* string.h - string and memory functions. */
#ifndef _STRING_H_
#define _STRING_H_

#include <stddef.h>

extern void *memcpy(void *, const void *, size_t);
/* Allows source and destination to overlap, which memcpy does not. */
extern void *memmove(void *, const void *, size_t);
extern void *memset(void *, int, size_t);
extern int memcmp(const void *, const void *, size_t);
extern void *memchr(const void *, int, size_t);
extern char *strcpy(char *, const char *);
/* Writes no terminating zero when the source has n or more characters, so the caller must add one. */
extern char *strncpy(char *, const char *, size_t);
extern char *strcat(char *, const char *);
/* n limits the characters appended; the terminating zero comes on top, so n + 1 bytes must be
   free. */
extern char *strncat(char *, const char *, size_t);
extern int strcmp(const char *, const char *);
extern int strncmp(const char *, const char *, size_t);
extern int stricmp(const char *, const char *);
extern int strnicmp(const char *, const char *, size_t);
extern size_t strlen(const char *);
extern char *strchr(const char *, int);
extern char *strrchr(const char *, int);
extern char *strstr(const char *, const char *);
extern size_t strspn(const char *, const char *);
extern size_t strcspn(const char *, const char *);
extern char *strpbrk(const char *, const char *);
/* Overwrites delimiters in the caller's string and keeps its place between calls, so two scans
   cannot be interleaved. */
extern char *strtok(char *, const char *);

#endif
