/* The byte and word divide and modulo routines (and ___wmul) that the
   code generator's rewrite patterns call, in C, for the end-to-end tests
   until the run-time library provides them. Prototypes equal the rewrite
   patterns' declarations: both operands and the result of the operand
   type. Quotients truncate; x / 0 gives all ones, x % 0 gives x. */

unsigned char __lbdiv(unsigned char a, unsigned char b)
{
	unsigned char q = 0, one = 1;
	if (b == 0)
		return 0xFF;
	while (b < a && !(b & 0x80)) {
		b <<= 1;
		one <<= 1;
	}
	while (one) {
		if (a >= b) {
			a -= b;
			q |= one;
		}
		b >>= 1;
		one >>= 1;
	}
	return q;
}

unsigned char __lbmod(unsigned char a, unsigned char b)
{
	unsigned char one = 1;
	if (b == 0)
		return a;
	while (b < a && !(b & 0x80)) {
		b <<= 1;
		one <<= 1;
	}
	while (one) {
		if (a >= b)
			a -= b;
		b >>= 1;
		one >>= 1;
	}
	return a;
}

unsigned int __lwdiv(unsigned int a, unsigned int b)
{
	unsigned int q = 0, one = 1;
	if (b == 0)
		return 0xFFFF;
	while (b < a && !(b & 0x8000)) {
		b <<= 1;
		one <<= 1;
	}
	while (one) {
		if (a >= b) {
			a -= b;
			q |= one;
		}
		b >>= 1;
		one >>= 1;
	}
	return q;
}

unsigned int __lwmod(unsigned int a, unsigned int b)
{
	unsigned int one = 1;
	if (b == 0)
		return a;
	while (b < a && !(b & 0x8000)) {
		b <<= 1;
		one <<= 1;
	}
	while (one) {
		if (a >= b)
			a -= b;
		b >>= 1;
		one >>= 1;
	}
	return a;
}

signed char __abdiv(signed char a, signed char b)
{
	unsigned char q, ua, ub;
	if (b == 0)
		return (signed char)0xFF;
	ua = (unsigned char)a;
	if (a < 0)
		ua = (unsigned char)(0 - ua);
	ub = (unsigned char)b;
	if (b < 0)
		ub = (unsigned char)(0 - ub);
	q = __lbdiv(ua, ub);
	if (a < 0 ? b >= 0 : b < 0)
		q = (unsigned char)(0 - q);
	return (signed char)q;
}

signed char __abmod(signed char a, signed char b)
{
	unsigned char r, ua, ub;
	if (b == 0)
		return a;
	ua = (unsigned char)a;
	if (a < 0)
		ua = (unsigned char)(0 - ua);
	ub = (unsigned char)b;
	if (b < 0)
		ub = (unsigned char)(0 - ub);
	r = __lbmod(ua, ub);
	if (a < 0)
		r = (unsigned char)(0 - r);
	return (signed char)r;
}

int __awdiv(int a, int b)
{
	unsigned int q, ua, ub;
	if (b == 0)
		return (int)0xFFFF;
	ua = (unsigned int)a;
	if (a < 0)
		ua = (unsigned int)(0 - ua);
	ub = (unsigned int)b;
	if (b < 0)
		ub = (unsigned int)(0 - ub);
	q = __lwdiv(ua, ub);
	if (a < 0 ? b >= 0 : b < 0)
		q = (unsigned int)(0 - q);
	return (int)q;
}

int __awmod(int a, int b)
{
	unsigned int r, ua, ub;
	if (b == 0)
		return a;
	ua = (unsigned int)a;
	if (a < 0)
		ua = (unsigned int)(0 - ua);
	ub = (unsigned int)b;
	if (b < 0)
		ub = (unsigned int)(0 - ub);
	r = __lwmod(ua, ub);
	if (a < 0)
		r = (unsigned int)(0 - r);
	return (int)r;
}

unsigned int __wmul(unsigned int a, unsigned int b)
{
	unsigned int r = 0;
	while (b) {
		if (b & 1)
			r += a;
		a <<= 1;
		b >>= 1;
	}
	return r;
}
