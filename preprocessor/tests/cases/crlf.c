int a;
#define X \
  2
int b = X;
