/* doprnt.c - the formatting engine of printf, sprintf, vprintf and vsprintf.
 *
 * The driver compiles this file for each program that calls the printf
 * family, defining one macro for each feature the program's format strings
 * use, so that only the code those conversions need is compiled:
 *   SPCSIGN  ' ' flag      MANSIGN '+' flag     FILL   '0' flag
 *   LEFT     '-' flag      ALTERN  '#' flag     LONG   'l' modifier
 *   WIDTH    width digits  STAR    '*' width or precision
 *   PRECISION '.' precision
 *   TEN %d %i   EIGHT %o   UNSIGN %u   HEXLOWCASE %x   HEXUPCASE %X
 *   CHAR %c   STRING %s   POINTER %p   COUNT %n   PERCPERC %%
 *   EFMT %e   FFMT %f   GFMT %g   UPCASE %E %G
 *   RETVALUE  the number of characters written is returned (else 0)
 *   CUSTOM_PRINTF  always given by the driver
 * The library's own copy has every feature. Floating-point values are
 * converted exactly: the digits are those of the binary value, rounded to
 * nearest with ties to even, as the host C library prints them.
 */
#include <stdarg.h>

#ifdef __QUIL18__
typedef unsigned char __pu8;
typedef unsigned int __pu16;
typedef unsigned short long __pu24;
typedef unsigned long __pu32;
typedef double __pfp;
#else
#include <stdint.h>
typedef uint8_t __pu8;
typedef uint16_t __pu16;
typedef uint32_t __pu24;
typedef uint32_t __pu32;
typedef float __pfp;
#endif

#if defined(EFMT) || defined(FFMT) || defined(GFMT)
#define __FLOATS 1
#endif
#if defined(TEN) || defined(EIGHT) || defined(UNSIGN) || defined(HEXLOWCASE) || defined(HEXUPCASE) || defined(POINTER)
#define __INTEGERS 1
#endif
#if defined(__INTEGERS) || defined(__FLOATS)
#define __SIGNS 1
#endif
#if defined(__SIGNS) || defined(CHAR) || defined(STRING)
#define __FIELDS 1
#endif

extern void putch(char);

#define F_LEFT 0x01
#define F_PLUS 0x02
#define F_SPACE 0x04
#define F_ZERO 0x08
#define F_ALT 0x10
#define F_LONG 0x20
#define F_UPPER 0x40

static char *dest;         /* the buffer written, or 0 for putch */
static int count;          /* characters written so far */
static __pu8 flags;        /* the F_ flags of the conversion */
static int width;          /* its field width */
static int prec;           /* its precision, -1 when none */

static void emit(char c)
{
	if (dest)
		*dest++ = c;
	else
		putch(c);
	count++;
}

#ifdef __FIELDS
static void emit_run(char c, int n)
{
	while (n-- > 0)
		emit(c);
}

/* The sign or base prefix of the field being written, ended by a zero. It
   is one array that every conversion uses by name, never passed by
   address: no pointer of the formatting engine reaches it. */
static char prefix[4];

/* Padding before a field of n characters (the prefix counted): spaces
   (right-justified), then the prefix, then zeros (the '0' flag). */
static void field_start(int n)
{
	int pad = width - n;
	__pu8 i;
	if (!(flags & (F_LEFT | F_ZERO)))
		emit_run(' ', pad);
	for (i = 0; prefix[i]; i++)
		emit(prefix[i]);
	if ((flags & (F_LEFT | F_ZERO)) == F_ZERO)
		emit_run('0', pad);
}

static void field_end(int n)
{
	if (flags & F_LEFT)
		emit_run(' ', width - n);
}

#endif

#ifdef __SIGNS
/* The sign prefix of a value. */
static void sign_prefix(__pu8 negative)
{
	prefix[1] = 0;
	if (negative)
		prefix[0] = '-';
	else if (flags & F_PLUS)
		prefix[0] = '+';
	else if (flags & F_SPACE)
		prefix[0] = ' ';
	else
		prefix[0] = 0;
}

static int prefix_length(void)
{
	int n = 0;
	while (prefix[n])
		n++;
	return n;
}

#endif

#ifdef __INTEGERS
/* An integer in base 8, 10 or 16. */
static void put_integer(__pu32 v, __pu8 base, __pu8 negative)
{
	char digits[12];
	__pu8 n = 0, d;
	int zeros, length;
	while (v != 0) {
		d = (__pu8)(v % base);
		v /= base;
		if (d < 10)
			digits[n++] = (char)('0' + d);
		else if (flags & F_UPPER)
			digits[n++] = (char)('A' + d - 10);
		else
			digits[n++] = (char)('a' + d - 10);
	}
	if (n == 0 && prec != 0)
		digits[n++] = '0';
	sign_prefix(negative);
	if (base != 10)
		prefix[0] = 0;
	if ((flags & F_ALT) && base == 8 && (n == 0 || digits[n - 1] != '0') && prec <= n)
		prec = n + 1;
	if ((flags & F_ALT) && base == 16 && n != 0 && !(n == 1 && digits[0] == '0')) {
		prefix[0] = '0';
		prefix[1] = (char)((flags & F_UPPER) ? 'X' : 'x');
		prefix[2] = 0;
	}
	zeros = prec > n ? prec - n : 0;
	if (prec >= 0)
		flags &= ~F_ZERO;
	length = prefix_length() + zeros + n;
	field_start(length);
	emit_run('0', zeros);
	while (n)
		emit(digits[--n]);
	field_end(length);
}
#endif

#ifdef __FLOATS
/* The exact decimal digits of a floating value f_mant * 2^f_exp: the
   integer part as digits (most significant first; "0" when it is 0), then
   the fraction, 160 bits in 16-bit limbs (least significant first),
   multiplied by ten for each further digit. */
static __pu32 f_mant;
static int f_exp;
static char int_digits[40];
static __pu8 n_int, next_int;
static __pu16 limbs[10];
static int pending;         /* a digit read ahead, -1 when none */
static int last_non9;       /* set by round_digits */
static int last_non0;

/* Sets v << shift into the n limbs of a. */
static void limbs_set(__pu16 *a, __pu8 n, __pu32 v, int shift)
{
	__pu8 i;
	for (i = 0; i < n; i++)
		a[i] = 0;
	while (v != 0) {
		if (shift >= 0 && shift < 16 * (int)n && (v & 1))
			a[shift >> 4] |= (__pu16)(1U << (shift & 15));
		v >>= 1;
		shift++;
	}
}

static void digits_start(void)
{
	__pu16 whole[8];
	__pu32 rem;
	__pu8 i, nonzero;
	char t;
	if (f_exp >= 0) {
		limbs_set(whole, 8, f_mant, f_exp);
		limbs_set(limbs, 10, 0, 0);
	} else if (f_exp > -25) {
		limbs_set(whole, 8, f_mant >> -f_exp, 0);
		limbs_set(limbs, 10, f_mant & ((1UL << -f_exp) - 1), 160 + f_exp);
	} else {
		limbs_set(whole, 8, 0, 0);
		limbs_set(limbs, 10, f_mant, 160 + f_exp);
	}
	n_int = 0;
	do {
		rem = 0;
		nonzero = 0;
		for (i = 8; i-- > 0;) {
			rem = (rem << 16) | whole[i];
			whole[i] = (__pu16)(rem / 10);
			rem %= 10;
			if (whole[i])
				nonzero = 1;
		}
		int_digits[n_int++] = (char)rem;
	} while (nonzero);
	for (i = 0; i < n_int / 2; i++) {
		t = int_digits[i];
		int_digits[i] = int_digits[n_int - 1 - i];
		int_digits[n_int - 1 - i] = t;
	}
	next_int = 0;
	pending = -1;
}

/* The next digit of the expansion. */
static __pu8 digit_next(void)
{
	__pu32 carry = 0;
	__pu8 i;
	if (pending >= 0) {
		i = (__pu8)pending;
		pending = -1;
		return i;
	}
	if (next_int < n_int)
		return (__pu8)int_digits[next_int++];
	for (i = 0; i < 10; i++) {
		carry += (__pu32)limbs[i] * 10;
		limbs[i] = (__pu16)carry;
		carry >>= 16;
	}
	return (__pu8)carry;
}

/* Whether any digit after those read is not 0. */
static __pu8 digits_rest(void)
{
	__pu8 i;
	for (i = next_int; i < n_int; i++)
		if (int_digits[i])
			return 1;
	for (i = 0; i < 10; i++)
		if (limbs[i])
			return 1;
	return 0;
}

/* Starts the digits from the integer part (fixed form) or from the first
   significant digit (exponent form, whose decimal exponent it returns). */
static int stream_start(__pu8 e_form)
{
	int x = -1;
	__pu8 d;
	digits_start();
	if (!e_form || f_mant == 0 || int_digits[0] != 0)
		return n_int - 1;
	next_int = 1;
	while ((d = digit_next()) == 0)
		x--;
	pending = d;
	return x;
}

/* Reads `kept` digits and says whether they round up (to nearest, ties to
   even); sets the index of the last digit that is not 9, and of the last
   that is not 0 after rounding (-1: none). */
static __pu8 round_digits(int kept)
{
	int i;
	__pu8 d, last = 0, up;
	last_non9 = -1;
	last_non0 = -1;
	for (i = 0; i < kept; i++) {
		d = digit_next();
		if (d != 9)
			last_non9 = i;
		if (d != 0)
			last_non0 = i;
		last = d;
	}
	d = digit_next();
	up = d > 5 || (d == 5 && (digits_rest() || (last & 1)));
	if (up)
		last_non0 = last_non9;
	return up;
}

/* Writes the first `shown` of `kept` rounded digits (0 past them), the point
   after `point` of them. */
static void emit_digits(__pu8 e_form, int kept, int shown, int point, __pu8 up)
{
	int i;
	__pu8 d;
	stream_start(e_form);
	for (i = 0; i < shown; i++) {
		if (i == point)
			emit('.');
		d = 0;
		if (i < kept) {
			d = digit_next();
			if (up && i == last_non9)
				d++;
			else if (up && i > last_non9)
				d = 0;
		}
		emit((char)('0' + d));
	}
	if (shown == point && (flags & F_ALT))
		emit('.');
}

/* The fixed form with q decimals (trailing zeros dropped when trim). */
static void put_fixed(int q, __pu8 trim)
{
	__pu8 up, carry;
	int kept, shown, length;
	stream_start(0);
	kept = n_int + q;
	up = round_digits(kept);
	carry = up && last_non9 < 0;
	shown = kept;
	if (trim)
		shown = carry || last_non0 < n_int ? n_int : last_non0 + 1;
	length = prefix_length() + carry + shown + (shown > n_int || (flags & F_ALT));
	field_start(length);
	if (carry)
		emit('1');
	emit_digits(0, kept, shown, n_int, up);
	field_end(length);
}

/* The exponent form with q decimals (trailing zeros dropped when trim). */
static void put_exponent(int q, __pu8 trim)
{
	__pu8 up, carry;
	int kept, frac, length, x, ax;
	char e[6];
	__pu8 n = 0;
	x = stream_start(1);
	kept = q + 1;
	up = round_digits(kept);
	carry = up && last_non9 < 0;
	if (carry)
		x++;
	frac = q;
	if (trim)
		frac = carry || last_non0 < 1 ? 0 : last_non0;
	e[n++] = (char)((flags & F_UPPER) ? 'E' : 'e');
	e[n++] = (char)(x < 0 ? '-' : '+');
	ax = x < 0 ? -x : x;
	if (ax >= 100)
		e[n++] = (char)('0' + ax / 100);
	e[n++] = (char)('0' + ax / 10 % 10);
	e[n++] = (char)('0' + ax % 10);
	e[n] = 0;
	length = prefix_length() + 1 + (frac > 0 || (flags & F_ALT)) + frac + n;
	field_start(length);
	if (carry) {
		emit('1');
		if (frac > 0 || (flags & F_ALT))
			emit('.');
		emit_run('0', frac);
	} else
		emit_digits(1, kept, 1 + frac, 1, up);
	for (n = 0; e[n]; n++)
		emit(e[n]);
	field_end(length);
}

/* A floating value in the form conv: e, f or g (E, F, G in capitals). */
static void put_float(__pfp v, char conv)
{
	union { __pfp d; __pu32 l; __pu24 t; } u;
	__pu32 bits;
	int e, x, p;
	u.d = v;
	if (sizeof(__pfp) == 4)
		bits = u.l;
	else
		bits = (__pu32)u.t << 8;
	if (conv == 'E' || conv == 'F' || conv == 'G')
		flags |= F_UPPER;
	sign_prefix((bits & 0x80000000UL) != 0);
	e = (int)((bits >> 23) & 0xFF);
	if (e == 0xFF) {
		flags &= ~F_ZERO;
		field_start(prefix_length() + 3);
		if (bits & 0x7FFFFFUL) {
			emit((char)((flags & F_UPPER) ? 'N' : 'n'));
			emit((char)((flags & F_UPPER) ? 'A' : 'a'));
			emit((char)((flags & F_UPPER) ? 'N' : 'n'));
		} else {
			emit((char)((flags & F_UPPER) ? 'I' : 'i'));
			emit((char)((flags & F_UPPER) ? 'N' : 'n'));
			emit((char)((flags & F_UPPER) ? 'F' : 'f'));
		}
		field_end(prefix_length() + 3);
		return;
	}
	f_mant = bits & 0x7FFFFFUL;
	if (e == 0)
		e = 1;
	else
		f_mant |= 0x800000UL;
	f_exp = e - 150;
	p = prec < 0 ? 6 : prec;
	if (conv == 'f' || conv == 'F')
		put_fixed(p, 0);
	else if (conv == 'e' || conv == 'E')
		put_exponent(p, 0);
	else {
		if (p == 0)
			p = 1;
		x = stream_start(1);
		if (round_digits(p) && last_non9 < 0)
			x++;
		if (x < p && x >= -4)
			put_fixed(p - 1 - x, !(flags & F_ALT));
		else
			put_exponent(p - 1, !(flags & F_ALT));
	}
}
#endif

int _doprnt(char *out, const char *f, va_list ap)
{
	char c;
	dest = out;
	count = 0;
	while ((c = *f++) != 0) {
		if (c != '%') {
			emit(c);
			continue;
		}
		flags = 0;
		width = 0;
		prec = -1;
		for (;;) {
			c = *f++;
#ifdef LEFT
			if (c == '-') {
				flags |= F_LEFT;
				continue;
			}
#endif
#ifdef MANSIGN
			if (c == '+') {
				flags |= F_PLUS;
				continue;
			}
#endif
#ifdef SPCSIGN
			if (c == ' ') {
				flags |= F_SPACE;
				continue;
			}
#endif
#ifdef FILL
			if (c == '0') {
				flags |= F_ZERO;
				continue;
			}
#endif
#ifdef ALTERN
			if (c == '#') {
				flags |= F_ALT;
				continue;
			}
#endif
			break;
		}
#ifdef STAR
		if (c == '*') {
			width = va_arg(ap, int);
			if (width < 0) {
				flags |= F_LEFT;
				width = -width;
			}
			c = *f++;
		}
#endif
#ifdef WIDTH
		while (c >= '0' && c <= '9') {
			width = width * 10 + (c - '0');
			c = *f++;
		}
#endif
#ifdef PRECISION
		if (c == '.') {
			prec = 0;
			c = *f++;
#ifdef STAR
			if (c == '*') {
				prec = va_arg(ap, int);
				if (prec < 0)
					prec = -1;
				c = *f++;
			}
#endif
			while (c >= '0' && c <= '9') {
				prec = prec * 10 + (c - '0');
				c = *f++;
			}
		}
#endif
		while (c == 'l' || c == 'h') {
#ifdef LONG
			if (c == 'l')
				flags |= F_LONG;
#endif
			c = *f++;
		}
		if (c == 0)
			break;
		switch (c) {
#ifdef TEN
		case 'd':
		case 'i': {
			long v;
#ifdef LONG
			if (flags & F_LONG)
				v = va_arg(ap, long);
			else
#endif
				v = va_arg(ap, int);
			if (v < 0)
				put_integer((__pu32)0 - (__pu32)v, 10, 1);
			else
				put_integer((__pu32)v, 10, 0);
			break;
		}
#endif
#if defined(EIGHT) || defined(UNSIGN) || defined(HEXLOWCASE) || defined(HEXUPCASE)
#ifdef EIGHT
		case 'o':
#endif
#ifdef UNSIGN
		case 'u':
#endif
#ifdef HEXLOWCASE
		case 'x':
#endif
#ifdef HEXUPCASE
		case 'X':
#endif
		{
			__pu32 v;
			__pu8 base = 16;
#ifdef LONG
			if (flags & F_LONG)
				v = va_arg(ap, unsigned long);
			else
#endif
				v = va_arg(ap, unsigned int);
			if (c == 'o')
				base = 8;
			else if (c == 'u')
				base = 10;
			else if (c == 'X')
				flags |= F_UPPER;
			put_integer(v, base, 0);
			break;
		}
#endif
#ifdef POINTER
		case 'p':
			flags |= F_ALT;
			put_integer((__pu32)(__pu16)va_arg(ap, unsigned int), 16, 0);
			break;
#endif
#ifdef CHAR
		case 'c':
			prefix[0] = 0;
			field_start(1);
			emit((char)va_arg(ap, int));
			field_end(1);
			break;
#endif
#ifdef STRING
		case 's': {
			const char *s = va_arg(ap, const char *);
			int n = 0, i;
			while ((prec < 0 || n < prec) && s[n])
				n++;
			flags &= ~F_ZERO;
			prefix[0] = 0;
			field_start(n);
			for (i = 0; i < n; i++)
				emit(s[i]);
			field_end(n);
			break;
		}
#endif
#ifdef COUNT
		case 'n':
#ifdef LONG
			if (flags & F_LONG)
				*va_arg(ap, long *) = count;
			else
#endif
				*va_arg(ap, int *) = count;
			break;
#endif
#ifdef __FLOATS
#ifdef EFMT
		case 'e':
		case 'E':
#endif
#ifdef FFMT
		case 'f':
		case 'F':
#endif
#ifdef GFMT
		case 'g':
		case 'G':
#endif
			put_float(va_arg(ap, double), c);
			break;
#endif
#ifdef PERCPERC
		case '%':
			emit('%');
			break;
#endif
		default:
			emit(c);
			break;
		}
	}
	if (dest)
		*dest = 0;
#ifdef RETVALUE
	return count;
#else
	return 0;
#endif
}
