#include "dir\a.h"
#include <only.h>
#include "Lower.H"
