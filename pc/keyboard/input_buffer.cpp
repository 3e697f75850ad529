#include "pc/keyboard/input_buffer.hpp"

#include <algorithm>
#include <utility>

namespace pc {

InputBuffer::InputBuffer(Refill refill) : refill_(std::move(refill)) {}

int InputBuffer::peek(std::size_t ahead) {
  while (buffered() <= ahead) {
    // Straight into the buffer: its storage is reused, however long the input runs.
    if (ended_ || !refill_(bytes_)) {
      ended_ = true;
      return -1;
    }
  }
  return static_cast<unsigned char>(bytes_[head_ + ahead]);
}

void InputBuffer::consume(std::size_t n) {
  head_ += std::min(n, buffered());
  // Drop the consumed front once it outweighs the rest: amortised O(1) per byte.
  if (head_ > bytes_.size() / 2) {
    bytes_.erase(0, head_);
    head_ = 0;
  }
}

int InputBuffer::get() {
  int byte = peek();
  if (byte >= 0) consume(1);
  return byte;
}

}  // namespace pc
