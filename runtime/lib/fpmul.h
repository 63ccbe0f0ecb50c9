/* fpmul.h - the body of a * b (see fpcore.h): the 24 x 24-bit product of
   the mantissas from the 8 x 8 products of their bytes. */
/* The long at byte k of the product. */
#define FPP(k) (*(__u32 *)&p.b[k])
	__u8 s, sb, ea, eb;
	__s16 e;
	__fpw ma, mb;
	__fpp p;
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
	/* the 48-bit product in p, bytes 0 to 5, each byte product summed in
	   at its place (a long at byte k takes a word and its carry) */
	FPP(0) = (__u16)ma.b[1] * mb.b[1];
	FPP(4) = 0;
	FPP(1) += (__u16)ma.b[1] * mb.b[2];
	FPP(1) += (__u16)ma.b[2] * mb.b[1];
	FPP(2) += (__u16)ma.b[1] * mb.b[3];
	FPP(2) += (__u16)ma.b[2] * mb.b[2];
	FPP(2) += (__u16)ma.b[3] * mb.b[1];
	FPP(3) += (__u16)ma.b[2] * mb.b[3];
	FPP(3) += (__u16)ma.b[3] * mb.b[2];
	FPP(4) += (__u16)ma.b[3] * mb.b[3];
	FP_LAST(__fppack(s, e, FPP(2), (__u8)(p.b[0] | p.b[1]), FP_M));
