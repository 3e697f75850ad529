#include "unused/probe.hpp"

namespace pc {

namespace {

// A function of this file alone that nothing calls.
[[maybe_unused]] int onlyHere() { return 4; }

}  // namespace

int onlyTestsCallThis() { return 1; }

int onlyBenchmarksCallThis() { return 2; }

}  // namespace pc
