	/* Pairs malformed C, which is only text here, with an #if expression lacking its right
	   operand. */
	int a = 1 +;
#if 1 +
#endif
