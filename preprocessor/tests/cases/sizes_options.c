/*
 * Needs sizes set by option: a char pointer is 2 here but 1 in if_values.c.
 */
#if sizeof(short long) == 4 && sizeof(char) == 1 && sizeof(char *) == 2
ok 1
#endif
#if sizeof(double) == 8 && sizeof(long) == 4
ok 2
#endif
