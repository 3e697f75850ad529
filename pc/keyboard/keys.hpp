#pragma once
// The PC keyboard on a terminal: raw terminal bytes become PC key codes in one
// type-ahead queue. A key is one byte; a cursor, function or editing key, or Alt
// with a letter or digit, is 0 followed by its PC scan code.

#include <array>
#include <chrono>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <utility>
#include <vector>

#include "pc/terminal/terminal_answers.hpp"

namespace pc {

// The one type-ahead queue of PC key codes, oldest first.
class TypeAhead {
 public:
  static constexpr std::size_t kCapacity = 256;

  bool push(std::uint8_t code);  // false when full: the key is dropped
  // 0 and then `scanCode`, both or neither, so the queue never holds half a key.
  bool pushExtended(std::uint8_t scanCode);
  bool empty() const { return count_ == 0; }
  std::uint8_t pop();  // precondition: !empty()

 private:
  std::array<std::uint8_t, kCapacity> ring_{};
  std::size_t head_ = 0;
  std::size_t count_ = 0;
};

// How long a lone ESC waits for the rest of a sequence: long enough for a key's
// bytes to arrive over a slow link, short enough that Escape feels immediate.
inline constexpr std::chrono::milliseconds kEscapeTimeout{50};
// How long the start of a terminal's answer waits for the rest: no key begins that way, so
// it may wait as long as the answer itself was waited for.
inline constexpr std::chrono::milliseconds kAnswerTimeout{1000};

// The terminal's answer to a cursor-position request (CSI 6 n): where its cursor
// is, counted from 1.
struct CursorReport {
  int row = 0;
  int column = 0;
  bool operator==(const CursorReport&) const = default;
};

// Terminal bytes to PC keys. Decoding is a pure function of the bytes and of
// whether a cursor report is expected; the decoder only holds the start of a
// sequence that the next read may complete. A terminal's answers to the questions of
// who it is (XTVERSION: DCS > | text ST; secondary DA: CSI > Pp ; Pv ; Pc c) never
// become keys.
class KeyDecoder {
 public:
  void feed(std::span<const std::uint8_t> bytes, TypeAhead& out);

  // A cursor report was asked for, after the questions of who the terminal is: the
  // next CSI Pr ; Pc R is taken as that report and never reaches the keys, and the
  // answers that come before it are kept. A terminal answers in order, so what has not
  // answered by the report never will. Unarmed, the same bytes decode as keys
  // (CSI 1 ; 2 R is xterm's Shift+F3), so arm only while an answer is due.
  void expectCursorReport() {
    reportExpected_ = true;
    report_.reset();
    answers_ = {};
  }
  // Gives up on the answer: a report arriving later decodes as keys again.
  void stopExpectingCursorReport() { reportExpected_ = false; }
  // The report that arrived, once; taking it, or arming again, clears it.
  std::optional<CursorReport> takeCursorReport() { return std::exchange(report_, std::nullopt); }
  // The answers that came while the report was expected.
  const TerminalAnswers& answers() const { return answers_; }

  // Holds the start of a sequence that more bytes may complete: the caller
  // waits at most kEscapeTimeout for them (kAnswerTimeout while holdsAnswer()) and
  // then calls expire().
  bool pending() const { return !held_.empty(); }
  // What is held may be the start of a terminal's answer: any sequence while the report
  // is expected, else the start of a version or attributes answer, which no key sends.
  bool holdsAnswer() const;
  // No byte came in time: a held lone ESC is the Escape key; any other partial
  // sequence is dropped.
  void expire(TypeAhead& out);

 private:
  std::vector<std::uint8_t> held_;
  bool reportExpected_ = false;
  std::optional<CursorReport> report_;
  TerminalAnswers answers_;
};

}  // namespace pc
