/*
 * Checks the default sizeof table through its ok lines, then gives sizeof unknown or malformed
 * types, which yield no value.
 */
#if sizeof(char) == 1 && sizeof(short) == 2 && sizeof(int) == 2 && sizeof(long) == 4
ok 1
#endif
#if sizeof(float) == 3 && sizeof(double) == 3 && sizeof(short long) == 3
ok 2
#endif
#if sizeof(long double) == 8
#endif
#if sizeof(char int) == 1
#endif
#if sizeof(widget) == 1
#endif
#if sizeof() == 1
#endif
#if sizeof(int] == 1
#endif
