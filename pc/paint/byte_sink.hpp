#pragma once
// Where the encoder's bytes go: onto the end of a string, or nowhere, only counted. Each
// sequence is written by one function into a sink; what it costs is what a counting sink holds
// after it, so that the bytes sent and the price the planner pays for them cannot differ.

#include <charconv>
#include <cstddef>
#include <string>
#include <string_view>

#include "pc/paint/utf8.hpp"

namespace pc {

class ByteSink {
 public:
  ByteSink() = default;  // counts only
  explicit ByteSink(std::string& out) : out_(&out) {}

  ByteSink& operator+=(char c) {
    if (out_ != nullptr) *out_ += c;
    ++size_;
    return *this;
  }
  ByteSink& operator+=(std::string_view bytes) {
    if (out_ != nullptr) *out_ += bytes;
    size_ += bytes.size();
    return *this;
  }
  void number(int n) {
    char digits[12];
    *this += std::string_view(digits, std::to_chars(digits, digits + sizeof digits, n).ptr);
  }
  void utf8(char32_t cp) {
    char bytes[4];
    *this += std::string_view(bytes, encodeUtf8(cp, bytes));
  }
  // The bytes written into this sink.
  std::size_t size() const { return size_; }

 private:
  std::string* out_ = nullptr;
  std::size_t size_ = 0;
};

}  // namespace pc
