/* Declares a name that shows <only.h> was found in the inc folder. */
int from_inc;
