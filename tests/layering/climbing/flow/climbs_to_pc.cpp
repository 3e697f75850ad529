// A program file that reaches a PC header past the layers: the include check must refuse it.
#include "../pc/cell_index.hpp"

int probe() { return pc::cellIndex(1, 1); }
