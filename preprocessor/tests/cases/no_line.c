/* Uses __LINE__ and __STDC__ without defining them, so the result depends on the built-ins set up
   beforehand. */
int l = __LINE__;
int s = __STDC__;
