/* Leaves a pasting and stringizing macro and an empty one in the table for a dump. */
#define f(a,b) a ## b #a f + b
/* Removed again by the #undef below, so a dump at the end has no entry for it. */
#define gone(x) x
#undef gone
#define empty
