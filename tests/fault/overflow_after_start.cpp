// Linked only into a test build of the program: once the intro is showing, a thread
// with an alternate signal stack of its own overflows its stack, so that a crash
// handler that needs a stack meets the terminal set up.

#include <chrono>
#include <thread>

#include "pc/terminal/signals.hpp"

namespace {

// Never false; volatile, so the compiler cannot see an endless recursion.
volatile bool deeper = true;

// Deep enough to overflow any stack; the array keeps each frame alive, and small enough that the
// overflow meets the guard page below the stack rather than leaping it.
int descend(int depth) {
  volatile char frame[256];
  frame[0] = static_cast<char>(depth);
  if (!deeper) return frame[0];
  return descend(depth + 1) + frame[0];
}

struct OverflowLater {
  OverflowLater() {
    std::thread([] {
      pc::AltSignalStack altStack;
      std::this_thread::sleep_for(std::chrono::milliseconds(1000));
      descend(0);
    }).detach();
  }
} overflowLater;

}  // namespace
