#pragma once
// What the unused-function check must find, one of each kind it claims to catch. Built into
// the PC's library only for the check of that check.

namespace pc {

// Called by a test alone.
int onlyTestsCallThis();
// Called by a benchmark alone (probe_bench.cpp).
int onlyBenchmarksCallThis();

// An inline function of a header that nothing calls.
inline int onlyInlinedHere() { return 3; }

}  // namespace pc
