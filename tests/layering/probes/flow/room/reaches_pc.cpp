// A program file in a folder of flow/'s own that climbs to the PC: fenced like any other.
#include "../../../../../pc/display/cell_index.hpp"
