/* kept */ int a; // line
int b; /* two
lines */ int c;
