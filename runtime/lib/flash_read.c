/* flash_read.c - one byte of program memory, read through the table
   pointer (the same registers on every PIC18). */
static volatile unsigned char tblptru @ 0xFF8;
static volatile unsigned char tblptrh @ 0xFF7;
static volatile unsigned char tblptrl @ 0xFF6;
static volatile unsigned char tablat @ 0xFF5;

unsigned char flash_read(unsigned long address)
{
	tblptru = (unsigned char)(address >> 16);
	tblptrh = (unsigned char)(address >> 8);
	tblptrl = (unsigned char)address;
	asm("\ttblrd\t*");
	return tablat;
}
