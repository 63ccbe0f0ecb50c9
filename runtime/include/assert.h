/* assert.h - assertions. A failed assertion calls _fassert, which prints
   the condition, file and line through putch and stops. NDEBUG removes
   them. */
#undef assert
#ifdef NDEBUG
#define assert(e) ((void)0)
#else
extern void _fassert(int, const char *, const char *);
#define assert(e) ((e) ? (void)0 : _fassert(__LINE__, __FILE__, #e))
#endif
