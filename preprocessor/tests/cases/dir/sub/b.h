/* Declares a name that tells this sub/b.h from the one outside dir. */
int dir_sub_b;
