#pragma once
// A console header that reaches up into the program: the include check must refuse it.
#include "screen/../../flow/evaluate.hpp"
