??=define X 1
X a/**/b c/* x */d
#define Y 2 \  
+ 3
Y
e /* /* */ f
