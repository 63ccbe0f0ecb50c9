/* qsort.c - sorts n objects of `size` bytes by heap sort (no recursion,
   n log n comparisons in the worst case). */
#include <stdlib.h>

static void swap(unsigned char *a, unsigned char *b, size_t size)
{
	unsigned char t;
	while (size--) {
		t = *a;
		*a++ = *b;
		*b++ = t;
	}
}

/* Moves object i down the heap of n objects until its children are smaller. */
static void sift(unsigned char *base, size_t i, size_t n, size_t size, int (*cmp)(const void *, const void *))
{
	size_t child;
	for (;;) {
		child = 2 * i + 1;
		if (child >= n)
			return;
		if (child + 1 < n && cmp(base + child * size, base + (child + 1) * size) < 0)
			child++;
		if (cmp(base + i * size, base + child * size) >= 0)
			return;
		swap(base + i * size, base + child * size, size);
		i = child;
	}
}

void qsort(void *b, size_t n, size_t size, int (*cmp)(const void *, const void *))
{
	unsigned char *base = (unsigned char *)b;
	size_t i;
	if (n < 2 || size == 0)
		return;
	for (i = n / 2; i-- > 0;)
		sift(base, i, n, size, cmp);
	for (i = n - 1; i > 0; i--) {
		swap(base, base + i * size, size);
		sift(base, 0, i, size, cmp);
	}
}
