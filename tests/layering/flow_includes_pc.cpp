// A program file that reaches past the console into the PC: must not build.
#include "pc/machine.hpp"

int probe() { return pc::Machine::get().getKey(); }
