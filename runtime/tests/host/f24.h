/* f24.h - for the host check of the 24-bit float routines: float is a
   3-byte object (the target's format), double the host's, whose low three
   bytes carry the 24-bit value (the routines read those when double is
   not 4 bytes). */
typedef struct {
	unsigned char b[3];
} __f24host;
