// Linked only into a test build of the program: a block allocated at start-up and dropped,
// a leak of our own that the leak check must report however the sound libraries are told
// apart from ours.

#include <cstdlib>

namespace {

struct LeakAtStart {
  LeakAtStart() {
    void* volatile block = std::malloc(48);
    static_cast<char*>(block)[0] = 1;
    block = nullptr;
  }
} leakAtStart;

}  // namespace
