/* kept */ int a; // line
int b; /* two
lines */ int c;
int d/* after a word */;
int e = 1/* after a number */+ f/2;
