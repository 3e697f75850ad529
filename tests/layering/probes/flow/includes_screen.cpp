// A program file that uses the console: builds.
#include "screen/console.hpp"

int probe() { return varmotis::getch(); }
