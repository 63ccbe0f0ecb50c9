/* The 24- and 32-bit product, divide and modulo routines that the code
   generator's rewrite patterns call, in C, for the end-to-end kernels of
   stages B-D until the run-time library is linked: shifts, additions and
   subtractions only. Prototypes equal the rewrite patterns' declarations.
   Quotients truncate; x / 0 gives all ones, x % 0 gives x. */

unsigned short long __tmul(unsigned short long a, unsigned short long b)
{
	unsigned short long p = 0;
	while (b != 0) {
		if (b & 1)
			p += a;
		a <<= 1;
		b >>= 1;
	}
	return p;
}

unsigned long __lmul(unsigned long a, unsigned long b)
{
	unsigned long p = 0;
	while (b != 0) {
		if (b & 1)
			p += a;
		a <<= 1;
		b >>= 1;
	}
	return p;
}

/* *p *= v, the product also the result. */
unsigned long __aslmul(unsigned long *p, unsigned long v)
{
	unsigned long a = *p, r = 0;
	while (v != 0) {
		if (v & 1)
			r += a;
		a <<= 1;
		v >>= 1;
	}
	*p = r;
	return r;
}

/* Unsigned quotient (want_rem 0) or remainder (1) by shift and subtract. */
static unsigned long udivmod32(unsigned long a, unsigned long b, unsigned char want_rem)
{
	unsigned long q = 0, r = 0;
	unsigned char i;
	if (b == 0)
		return want_rem ? a : 0xFFFFFFFF;
	for (i = 0; i < 32; i++) {
		r <<= 1;
		if (a & 0x80000000)
			r |= 1;
		a <<= 1;
		q <<= 1;
		if (r >= b) {
			r -= b;
			q |= 1;
		}
	}
	return want_rem ? r : q;
}

unsigned long __lldiv(unsigned long a, unsigned long b)
{
	return udivmod32(a, b, 0);
}

unsigned long __llmod(unsigned long a, unsigned long b)
{
	return udivmod32(a, b, 1);
}

long __aldiv(long a, long b)
{
	unsigned long q;
	unsigned char neg = 0;
	if (b == 0)
		return -1;
	if (a < 0) {
		a = -a;
		neg = 1;
	}
	if (b < 0) {
		b = -b;
		neg ^= 1;
	}
	q = udivmod32(a, b, 0);
	return neg ? -(long)q : (long)q;
}

long __almod(long a, long b)
{
	unsigned long r;
	unsigned char neg = 0;
	if (b == 0)
		return a;
	if (a < 0) {
		a = -a;
		neg = 1;
	}
	if (b < 0)
		b = -b;
	r = udivmod32(a, b, 1);
	return neg ? -(long)r : (long)r;
}

unsigned short long __ltdiv(unsigned short long a, unsigned short long b)
{
	if (b == 0)
		return 0xFFFFFF;
	return udivmod32(a, b, 0);
}

unsigned short long __ltmod(unsigned short long a, unsigned short long b)
{
	return udivmod32(a, b, 1);
}

short long __atdiv(short long a, short long b)
{
	if (b == 0)
		return -1;
	return __aldiv(a, b);
}

short long __atmod(short long a, short long b)
{
	return __almod(a, b);
}
