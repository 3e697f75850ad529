// A program file whose own .h header climbs to the PC.
#include "climbs.h"
