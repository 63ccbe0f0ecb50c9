/* fpdiv.h - the body of a / b (see fpcore.h): FP_M + 3 quotient bits (the
   stored ones, the hidden one, a round bit and one for a quotient below 1),
   the remainder as sticky. */
	__u8 s, sb, ea, eb, n;
	__s16 e;
	__fpw ma, mb;
	__u32 q;
	FP_UNPACK(a, s, ea, ma);
	FP_UNPACK(b, sb, eb, mb);
	s ^= sb;
	if (ea == 255 || eb == 255) {
		if ((ea == 255 && FP_FRAC(ma)) || (eb == 255 && FP_FRAC(mb)))
			FP_RET(FP_QNAN);
		if (ea == 255)
			FP_RET(eb == 255 ? FP_QNAN : s ? FP_NINF : FP_INF);
		FP_RET(0);
	}
	if (ea == 0) {
		ma.b[3] &= 0x7F;
		ea = 1;
	}
	if (eb == 0) {
		mb.b[3] &= 0x7F;
		eb = 1;
		if (mb.l == 0)
			FP_RET(ma.l == 0 ? FP_QNAN : s ? FP_NINF : FP_INF);
	}
	if (ma.l == 0)
		FP_RET(0);
	e = (__s16)ea - eb + 127 + 29 - FP_M;
	while (!(ma.b[3] & 0x80)) {
		ma.l <<= 1;
		--e;
	}
	while (!(mb.b[3] & 0x80)) {
		mb.l <<= 1;
		++e;
	}
	ma.l >>= 8;
	mb.l >>= 8;
	q = 0;
	for (n = (__u8)(FP_M + 3); n != 0; n--) {
		q <<= 1;
		if (ma.l >= mb.l) {
			ma.l -= mb.l;
			q |= 1;
		}
		ma.l <<= 1;
	}
	FP_LAST(__fppack(s, e, q, ma.l != 0, FP_M));
