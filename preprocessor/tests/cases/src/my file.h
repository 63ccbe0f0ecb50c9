/* Declares g, which shows that the copy beside main.c was chosen, not the one declaring f. */
int g;
