#pragma once
// A library function that only a test calls: what the unused-function check must find. Built
// into the PC's library only for the check of that check.

namespace pc {

int onlyTestsCallThis();

}  // namespace pc
