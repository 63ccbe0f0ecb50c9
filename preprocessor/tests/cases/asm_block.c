#define FOO 1
int a;
#asm
  movlw 5 ; don't
	nop





  FOO
#endasm   ; end
#pragma interrupt_level FOO
int b;
