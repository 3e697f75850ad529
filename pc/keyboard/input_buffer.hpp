#pragma once
// What standard input has delivered and nothing has consumed yet.

#include <cstddef>
#include <functional>
#include <string>

namespace pc {

class InputBuffer {
 public:
  // Appends more bytes, blocking as it must; false at the end of input. The end
  // is final: once it has come, nothing asks again, so a reader that peeks twice
  // at the end does not wait for a second one.
  using Refill = std::function<bool(std::string& append)>;

  explicit InputBuffer(Refill refill);

  // The byte `ahead` places on (0..255), refilling as needed; -1 when input ends first.
  int peek(std::size_t ahead = 0);
  // Precondition: n <= buffered().
  void consume(std::size_t n);
  int get();  // peek() then consume(1); -1 at the end
  std::size_t buffered() const { return bytes_.size() - head_; }

 private:
  Refill refill_;
  std::string bytes_;
  std::size_t head_ = 0;  // bytes_ before it are consumed
  bool ended_ = false;
};

}  // namespace pc
