// A program file that reaches the PC by an include whose path is a macro, which no reading of
// the source sees: the fence, which reads what the compiler read, must refuse it. The path
// climbs from this folder to the tree's pc/ as "../pc/..." would from flow/.
#define P "../../../../pc/process/process_setup.hpp"
#include P
