/*
 * Text marked bad appears only if ONE is defined; TWO and STR need definitions from outside.
 */
#ifdef ONE
bad
#endif
int t = TWO; char *s = STR; char *f = __FILE__;
char *d = __DATE__, *tm = __TIME__;
