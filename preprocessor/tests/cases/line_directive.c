/* Changes the reported position twice: first number and name together, then the number alone. */
int a;
# 7 "x.c"
int b;
#line 20
int c = __LINE__;
char *f = __FILE__;
