/* An index before an array's start (out of bounds, but accepted C): the
   operand's address is kept within the data space, so the assembler takes
   it. */
int a, b[1];

int main(void)
{
  return !a || b[-2] || b[-2];
}
