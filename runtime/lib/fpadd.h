/* fpadd.h - the body of a + b (see fpcore.h). Both mantissas stand at bit
   31 over a byte of guard bits; a subnormal keeps its bits with exponent 1,
   which the sum needs no more than that. */
	__u8 sa, sb, ea, eb, t, sticky;
	__fpw ma, mb;
	FP_UNPACK(a, sa, ea, ma);
	FP_UNPACK(b, sb, eb, mb);
	if (ea == 255 || eb == 255) {
		if ((ea == 255 && FP_FRAC(ma)) || (eb == 255 && FP_FRAC(mb)))
			FP_RET(FP_QNAN);
		if (ea != 255)
			FP_RETB;
		if (eb == 255 && sa != sb)
			FP_RET(FP_QNAN);
		FP_RETA;
	}
	if (eb == 0) {
		mb.b[3] &= 0x7F;
		eb = 1;
	}
	if (ea == 0) {
		ma.b[3] &= 0x7F;
		ea = 1;
		if (ma.l == 0) {
			if (mb.l == 0)
				FP_RET(0);
			FP_RETB;
		}
	}
	if (mb.l == 0)
		FP_RETA;
	if (ea < eb || (ea == eb && ma.l < mb.l)) {
		t = ea; ea = eb; eb = t;
		t = sa; sa = sb; sb = t;
		t = ma.b[0]; ma.b[0] = mb.b[0]; mb.b[0] = t;
		t = ma.b[1]; ma.b[1] = mb.b[1]; mb.b[1] = t;
		t = ma.b[2]; ma.b[2] = mb.b[2]; mb.b[2] = t;
		t = ma.b[3]; ma.b[3] = mb.b[3]; mb.b[3] = t;
	}
	/* mb aligned with ma; sticky keeps whether set bits fell out */
	sticky = 0;
	t = (__u8)(ea - eb);
	if (t >= 32) {
		sticky = 1;
		mb.l = 0;
	} else {
		while (t >= 8) {
			sticky |= mb.b[0];
			mb.b[0] = mb.b[1];
			mb.b[1] = mb.b[2];
			mb.b[2] = mb.b[3];
			mb.b[3] = 0;
			t -= 8;
		}
		while (t != 0) {
			sticky |= (__u8)(mb.b[0] & 1);
			mb.l >>= 1;
			--t;
		}
	}
	if (sa == sb) {
		ma.l += mb.l;
		if (ma.l < mb.l) {
			/* carried out of bit 31 */
			sticky |= (__u8)(ma.b[0] & 1);
			ma.l >>= 1;
			ma.b[3] |= 0x80;
			++ea;
		}
	} else {
		/* the sticky bits lie below: one less, and sticky */
		ma.l -= mb.l;
		if (sticky)
			ma.l--;
	}
	FP_LAST(__fppack(sa, ea, ma.l, sticky, FP_M));
