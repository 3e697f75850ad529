#pragma once

namespace pc {

// For its lifetime, file descriptor 2 points into a pipe of its own (at /dev/null when no pipe
// can be had), so that nothing a library writes there reaches the screen; afterwards it is put
// back. Process wide: whatever any thread writes to standard error meanwhile is set aside, so
// hold it briefly.
class StderrAside {
 public:
  StderrAside() noexcept;
  ~StderrAside();
  StderrAside(const StderrAside&) = delete;
  StderrAside& operator=(const StderrAside&) = delete;

  // Something was written meanwhile (as far as the pipe tells: not when /dev/null took it).
  bool written() const;

 private:
  int saved_ = -1;
  int read_ = -1;
};

}  // namespace pc
