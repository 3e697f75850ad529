#pragma once
// The one clock of the emulated PC: its timer, the speaker's events and every wait.

#include <chrono>

namespace pc {

using Clock = std::chrono::steady_clock;

}  // namespace pc
