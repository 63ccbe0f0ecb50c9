/* Placement, initialised data and frames: objects in access RAM, in one
   bank and across banks; initialised data (with a zero initialiser, which
   stays initialised under -R); a constant table; a call tree whose frames
   the linker overlays; a callee without a body; a call through a pointer. */
unsigned char small[4];
int counter;
unsigned char big[300];
unsigned char mid[200];
char init1 = 5;
int init2 = 0x1234;
long init3 = 0x11223344;
unsigned char zero = 0;
char str_holder[] = "Hi";
const unsigned char tab[3] = {7, 8, 9};
extern int ext(int a, int b);
static int leaf1(int x, int y) { int t = x + y; return t; }
static int leaf2(int x, char y) { int u = x - y; int v = u + 1; return v; }
static int mid1(int a) { int r = leaf1(a, 2); return r + leaf2(a, 3); }
static int mid2(long a) { long q = a; return leaf2((int)q, 4); }
void (*fp)(void);
static void target(void) { counter++; }
void main(void) {
  fp = target;
  small[0] = init1; big[299] = zero; mid[1] = tab[2] + str_holder[0];
  counter = mid1(init2) + mid2(init3) + ext(1, 2);
  fp();
}
