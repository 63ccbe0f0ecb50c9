/* fpge.h - the body of a against b, a and b the 4-byte bits of singles,
   changed in place: 3 when they are equal (-0 equals +0), 1 when a > b, 0
   when a < b, 2 when a NaN makes them unordered; bit 0 is a >= b. */
	__u8 sa, sb;
	sa = (__u8)(FPB(a, 3) & 0x80);
	sb = (__u8)(FPB(b, 3) & 0x80);
	/* the magnitudes (a NaN's lies above infinity's), then the signs decide */
	FPB(a, 3) &= 0x7F;
	FPB(b, 3) &= 0x7F;
	if (FPL(a) > FP_INF || FPL(b) > FP_INF)
		return 2;
	if (FPL(a) == FPL(b) && (sa == sb || FPL(a) == 0))
		return 3;
	if (sa != sb)
		return sa ? 0 : 1;
	if (sa)
		return FPL(a) < FPL(b);
	return FPL(a) > FPL(b);
