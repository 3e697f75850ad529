// A program file that reaches past the console into the PC: must not build. It only includes,
// so that the one thing that can fail is finding the header.
#include "pc/machine.hpp"
