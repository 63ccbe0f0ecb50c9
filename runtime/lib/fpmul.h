/* fpmul.h - the body of a * b (see fpcore.h): the 24 x 24-bit product of
   the mantissas from the 8 x 8 products of their bytes. */
	__u8 s, sb, ea, eb;
	__s16 e;
	__fpw ma, mb;
	__u32 hi, lo;
	FP_UNPACK(a, s, ea, ma);
	FP_UNPACK(b, sb, eb, mb);
	s ^= sb;
	if (ea == 255 || eb == 255) {
		if ((ea == 255 && FP_FRAC(ma)) || (eb == 255 && FP_FRAC(mb)))
			FP_RET(FP_QNAN);
		/* infinity times zero */
		if ((ea == 0 && !FP_FRAC(ma)) || (eb == 0 && !FP_FRAC(mb)))
			FP_RET(FP_QNAN);
		FP_RET(s ? FP_NINF : FP_INF);
	}
	if (ea == 0) {
		ma.b[3] &= 0x7F;
		ea = 1;
		if (ma.l == 0)
			FP_RET(0);
	}
	if (eb == 0) {
		mb.b[3] &= 0x7F;
		eb = 1;
		if (mb.l == 0)
			FP_RET(0);
	}
	e = (__s16)ea + eb - 126;
	/* a subnormal's mantissa normalised */
	while (!(ma.b[3] & 0x80)) {
		ma.l <<= 1;
		--e;
	}
	while (!(mb.b[3] & 0x80)) {
		mb.l <<= 1;
		--e;
	}
	/* hi, the top 32 bits of the 48, and lo, the part below with its top
	   16 bits carried in */
	lo = (__u32)((__u16)ma.b[2] * mb.b[1]) + (__u16)ma.b[1] * mb.b[2];
	lo = (lo << 8) + (__u16)ma.b[1] * mb.b[1];
	hi = (__u32)((__u16)ma.b[3] * mb.b[2]) + (__u16)ma.b[2] * mb.b[3];
	hi = (hi << 8) + ((__u32)((__u16)ma.b[3] * mb.b[3]) << 16);
	hi += (__u32)((__u16)ma.b[3] * mb.b[1]) + (__u16)ma.b[2] * mb.b[2];
	hi += (__u16)ma.b[1] * mb.b[3];
	hi += lo >> 16;
	FP_LAST(__fppack(s, e, hi, (__u16)lo != 0, FP_M));
