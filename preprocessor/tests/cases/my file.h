/* Declares f, which tells this header from its namesake in src, where g is declared. */
int f;
