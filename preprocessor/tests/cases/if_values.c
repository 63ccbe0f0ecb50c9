/*
 * Shows #if results through the output: numbered ok lines must survive and bad lines must vanish.
 * The rows cover signedness, operands skipped before 1/0 is evaluated, sizeof, character values,
 * defined and groups nested in skipped text.
 */
#if -1 > 0u
/* Beside the unsigned 0u, -1 becomes 0xFFFFFFFF and the test is true; with a plain 0 it is false. */
ok 1
#endif
#if -1 > 0
bad 2
#endif
#if 0x80000000 > 0
ok 3
#endif
#if 1 || 1/0
ok 4
#endif
#if 1/0
bad 5
#endif
#if sizeof(short long) == 3
ok 6
#endif
#if sizeof(char *) == 1 && sizeof(int (*)()) == 4 && sizeof(unsigned long) == 4
ok 7
#endif
#if (1 | 1 ^ 1) == 1
ok 8
#endif
#if 'ab' == 0x6162
ok 9
#endif
#define FOO BAR
#define BAR
#if defined FOO && defined(BAR) && !defined BAZ
ok 10
#endif
#if 1 ? 2 : (1/0)
ok 11
#endif
#if 0 ? 1 : 0 ? 2 : 3
ok 12
#endif
#if (2 + 3) * 4 - 20 == 0 && 7 % 3 == 1 && (1 << 35) == 8 && (-1 >> 28) == 15
ok 13
#endif
#if 0
#if garbage ((
#else
#error not seen
#endif
#elif 1
ok 14
#else
bad 15
#endif
#ifndef BAZ
ok 16
#endif
#if 2 % 0
#endif
#if 07 + 010 == 15 && '\n' == 10 && '\x41' == 65 && '\101' == 65 && 2147483648 > 0
ok 17
#endif
