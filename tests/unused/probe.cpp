#include "unused/probe.hpp"

namespace pc {

int onlyTestsCallThis() { return 1; }

}  // namespace pc
