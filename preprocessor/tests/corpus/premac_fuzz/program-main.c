/* Gives the fuzzer ordinary C without directives or macros, so its lines take the plain text path:
   declarations, a loop and calls. */
struct node { struct node *next; int val; unsigned char tag; };
enum colour { red = -1, green, blue = 200 };
struct node head;
int count;
static long total;
extern int add(int a, int b);
int main(void) {
  static int calls;
  int i;
  struct node *p = &head;
  for (i = 0; i < 3; i++) { int t = add(i, count); total += t; calls++; }
  p->val = (int)total;
  return calls;
}
