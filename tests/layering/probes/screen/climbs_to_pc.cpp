// A console file that reaches the PC, as it may, but by climbing to its folder rather than
// through the PC's layer directory: the fence must refuse it.
#define P "../../../../pc/display/cell_index.hpp"
#include P
