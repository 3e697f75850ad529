#pragma once
// Standard input read as it comes, where its lines are not typed on the terminal: a pipe, a
// file, a device. The machine waits until the descriptor is ready (it polls fd() with the
// terminal, the signals let through), then takes what one read gives.

#include <string>

namespace pc {

class StdinReader {
 public:
  explicit StdinReader(int fd) : fd_(fd) {}  // -1: the process has no standard input

  // What to wait on; -1 when nothing can come.
  int fd() const { return fd_; }
  // The machine's wait found it ready to be read.
  void readyToRead() { ready_ = true; }

  enum class Read {
    kData,  // appended
    kWait,  // nothing to read yet: wait until it is ready
    kEnd,   // the end of input, or it cannot be read
  };
  // What one read gives, appended, once the wait found it ready.
  Read read(std::string& append);

 private:
  int fd_;
  bool ready_ = false;
};

}  // namespace pc
