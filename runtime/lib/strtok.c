/* strtok.c - splits a string into tokens separated by characters of set. */
#include <string.h>

static char *next;

char *strtok(char *s, const char *set)
{
	char *t;
	if (!s)
		s = next;
	if (!s)
		return NULL;
	s += strspn(s, set);
	if (!*s) {
		next = NULL;
		return NULL;
	}
	t = s + strcspn(s, set);
	if (*t)
		*t++ = 0;
	else
		t = NULL;
	next = t;
	return s;
}
