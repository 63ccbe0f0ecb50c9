/* fptol.h - the body of a truncated toward zero to a long, a the 4-byte
   bits of a single; values out of range give the low 32 bits. */
	__u8 e, n;
	__fpw r;
	e = (__u8)(FPB(a, 3) << 1);
	if (FPB(a, 2) & 0x80)
		e |= 1;
	if (e < 127)
		return 0;
	r.b[0] = 0;
	r.b[1] = FPB(a, 0);
	r.b[2] = FPB(a, 1);
	r.b[3] = (__u8)(FPB(a, 2) | 0x80);
	if (e >= 158) {
		n = (__u8)(e - 158 > 31 ? 31 : e - 158);
		r.l <<= n;
	} else {
		n = (__u8)(158 - e);
		while (n >= 8) {
			r.b[0] = r.b[1];
			r.b[1] = r.b[2];
			r.b[2] = r.b[3];
			r.b[3] = 0;
			n -= 8;
		}
		while (n != 0) {
			r.l >>= 1;
			--n;
		}
	}
	if (FPB(a, 3) & 0x80)
		return (__s32)(0 - r.l);
	return (__s32)r.l;
