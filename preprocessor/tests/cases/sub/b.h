/* Declares a name that appears if sub/b.h is looked up from the top folder instead of dir. */
int top_sub_b;
