// A program file whose include is a macro: the include check must refuse it.
#define P "screen/console.hpp"
#include P
