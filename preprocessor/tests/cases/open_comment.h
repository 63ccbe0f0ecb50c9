int a; /* never closed
int lost;
