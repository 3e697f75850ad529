// A console file that reaches the PC through its layer directory: allowed.
#include "pc/display/cell_index.hpp"
#include "screen/console.hpp"
