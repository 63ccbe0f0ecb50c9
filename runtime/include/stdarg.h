/* stdarg.h - variable arguments. The arguments after the named ones lie in
   the callee's parameter block one after the other, without alignment;
   __va_start() yields the address of the first, and __va_arg(p) yields p and
   steps p over the object it points to. */
#ifndef _STDARG_H_
#define _STDARG_H_

typedef void *va_list;

extern void *__va_start(void);
extern void *__va_arg(...);

#define va_start(ap, parmn) ((ap) = __va_start())
#define va_arg(ap, type) (*(type *)__va_arg(*(type **)&(ap)))
#define va_end(ap) ((void)0)
#define va_copy(dest, src) ((dest) = (src))

#endif
