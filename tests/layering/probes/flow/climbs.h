#pragma once
// A program header, a .h file, that climbs to the PC: the fence must refuse what includes it.
#include "../../../../pc/display/cell_index.hpp"
