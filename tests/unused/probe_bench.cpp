// A benchmark's use of a library function, at its start: no use of the program's.
#include "unused/probe.hpp"

[[maybe_unused]] static const int kCalled = pc::onlyBenchmarksCallThis();
