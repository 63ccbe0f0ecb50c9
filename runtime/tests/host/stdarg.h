/* stdarg.h for the host check of the library: the host's argument lists. */
#ifndef _HOST_STDARG_H_
#define _HOST_STDARG_H_
typedef __builtin_va_list va_list;
#define va_start(ap, last) __builtin_va_start(ap, last)
#define va_arg(ap, type) __builtin_va_arg(ap, type)
#define va_end(ap) __builtin_va_end(ap)
#endif
