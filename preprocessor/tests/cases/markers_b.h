/* Declares one name, so the output has a line that belongs to the included file. */
int b;
