#pragma once
// The PC keyboard on a terminal: raw terminal bytes become PC key codes in one
// type-ahead queue. A key is one byte; a cursor, function or editing key is 0
// followed by its PC scan code.

#include <array>
#include <chrono>
#include <cstddef>
#include <cstdint>
#include <span>
#include <vector>

namespace pc {

// The one type-ahead queue of PC key codes, oldest first.
class TypeAhead {
 public:
  static constexpr std::size_t kCapacity = 256;

  bool push(std::uint8_t code);  // false when full: the key is dropped
  // 0 and then `scanCode`, both or neither, so the queue never holds half a key.
  bool pushExtended(std::uint8_t scanCode);
  bool empty() const { return count_ == 0; }
  std::size_t size() const { return count_; }
  std::uint8_t pop();  // precondition: !empty()
  void clear() { head_ = count_ = 0; }

 private:
  std::array<std::uint8_t, kCapacity> ring_{};
  std::size_t head_ = 0;
  std::size_t count_ = 0;
};

// How long a lone ESC waits for the rest of a sequence: long enough for a key's
// bytes to arrive over a slow link, short enough that Escape feels immediate.
inline constexpr std::chrono::milliseconds kEscapeTimeout{50};

// Terminal bytes to PC keys. Decoding is a pure function of the bytes; the
// decoder only holds the start of a sequence that the next read may complete.
class KeyDecoder {
 public:
  void feed(std::span<const std::uint8_t> bytes, TypeAhead& out);
  // Holds the start of a sequence that more bytes may complete: the caller
  // waits at most kEscapeTimeout for them and then calls expire().
  bool pending() const { return !held_.empty(); }
  // No byte came in time: a held lone ESC is the Escape key; any other partial
  // sequence is dropped.
  void expire(TypeAhead& out);

 private:
  std::vector<std::uint8_t> held_;
};

}  // namespace pc
