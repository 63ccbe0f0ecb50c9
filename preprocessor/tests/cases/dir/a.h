#include "sub/b.h"
