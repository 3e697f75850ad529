// Linked only into a test build of the program: once the intro is showing, a
// thread writes to a page it may not touch, so that a real fault meets the
// terminal set up. (A page without access, not a null pointer: the sanitizers
// would catch that before the processor does.)

#include <sys/mman.h>

#include <chrono>
#include <thread>

namespace {

struct FaultLater {
  FaultLater() {
    std::thread([] {
      std::this_thread::sleep_for(std::chrono::milliseconds(1000));
      void* page = ::mmap(nullptr, 4096, PROT_NONE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
      *static_cast<volatile int*>(page) = 1;
    }).detach();
  }
} faultLater;

}  // namespace
