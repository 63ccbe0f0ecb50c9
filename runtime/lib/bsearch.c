/* bsearch.c - finds key in n sorted objects of `size` bytes, or 0. */
#include <stdlib.h>

void *bsearch(const void *key, const void *b, size_t n, size_t size, int (*cmp)(const void *, const void *))
{
	const unsigned char *base = (const unsigned char *)b;
	size_t lo = 0, hi = n, mid;
	int c;
	while (lo < hi) {
		mid = lo + (hi - lo) / 2;
		c = cmp(key, base + mid * size);
		if (c == 0)
			return (void *)(base + mid * size);
		if (c < 0)
			hi = mid;
		else
			lo = mid + 1;
	}
	return NULL;
}
