/* stdint.h for the host check of the library: the host's fixed widths. */
#ifndef _HOST_STDINT_H_
#define _HOST_STDINT_H_
typedef __INT8_TYPE__ int8_t;
typedef __INT16_TYPE__ int16_t;
typedef __INT32_TYPE__ int32_t;
typedef __UINT8_TYPE__ uint8_t;
typedef __UINT16_TYPE__ uint16_t;
typedef __UINT32_TYPE__ uint32_t;
#endif
