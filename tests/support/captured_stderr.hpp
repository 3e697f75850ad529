#pragma once
// Standard error caught in a file while a piece under test runs in this process: what the
// sound libraries might say must never reach the terminal.

#include <unistd.h>

#include <cstdio>
#include <string>

namespace testsupport {

// All of `file`, from its start.
inline std::string readAll(std::FILE* file) {
  std::string text;
  std::rewind(file);
  for (int c; (c = std::fgetc(file)) != EOF;) text.push_back(static_cast<char>(c));
  return text;
}

// Points file descriptor 2 at a temporary file while it lives.
class CapturedStderr {
 public:
  CapturedStderr() : file_(std::tmpfile()), saved_(::dup(2)) { ::dup2(::fileno(file_), 2); }
  ~CapturedStderr() {
    restore();
    std::fclose(file_);
  }
  CapturedStderr(const CapturedStderr&) = delete;
  CapturedStderr& operator=(const CapturedStderr&) = delete;
  // What was written meanwhile; standard error is back from here on.
  std::string text() {
    restore();
    return readAll(file_);
  }

 private:
  void restore() {
    if (saved_ < 0) return;
    ::dup2(saved_, 2);
    ::close(saved_);
    saved_ = -1;
  }
  std::FILE* file_;
  int saved_;
};

}  // namespace testsupport
