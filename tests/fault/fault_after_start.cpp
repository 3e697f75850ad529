// Linked only into a test build of the program: once the intro is showing, a
// thread dereferences a null pointer, so that a real fault meets the terminal set up.

#include <chrono>
#include <thread>

namespace {

struct FaultLater {
  FaultLater() {
    std::thread([] {
      std::this_thread::sleep_for(std::chrono::milliseconds(1000));
      volatile int* nowhere = nullptr;
      *nowhere = 1;
    }).detach();
  }
} faultLater;

}  // namespace
