/*
 * Leaves two nested groups open at the end of input for the check after the main loop.
 */
#if 1
int a;
#ifdef X
