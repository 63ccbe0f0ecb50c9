/* Declares one name; include_search.c asks for this header as Lower.H, in different case. */
int lower;
