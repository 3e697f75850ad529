// Terminal bytes into the key decoder in random pieces, with the escape timeout
// firing at random points and a cursor report expected in some stretches. The
// queue must only ever hold whole keys, and a stretch between two timeouts must
// give the same keys, the same report and the same answers however it is split.

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <vector>

#include "pc/keyboard/keys.hpp"
#include "tests/fuzz/fuzz_support.hpp"

namespace {

using Bytes = std::span<const std::uint8_t>;
using Keys = std::vector<std::uint8_t>;

// Every scan code the decoder may put after a 0: Ctrl-2, the cursor and editing
// block, F1..F12, and Alt with a letter or a digit.
constexpr std::uint8_t kScanCodes[] = {
    0x03, 0x3B, 0x3C, 0x3D, 0x3E, 0x3F, 0x40, 0x41, 0x42, 0x43, 0x44, 0x47, 0x48, 0x49, 0x4B,
    0x4D, 0x4F, 0x50, 0x51, 0x52, 0x53, 0x85, 0x86, 0x10, 0x11, 0x12, 0x13, 0x14, 0x15, 0x16,
    0x17, 0x18, 0x19, 0x1E, 0x1F, 0x20, 0x21, 0x22, 0x23, 0x24, 0x25, 0x26, 0x2C, 0x2D, 0x2E,
    0x2F, 0x30, 0x31, 0x32, 0x78, 0x79, 0x7A, 0x7B, 0x7C, 0x7D, 0x7E, 0x7F, 0x80, 0x81};

bool knownScanCode(std::uint8_t code) {
  return std::find(std::begin(kScanCodes), std::end(kScanCodes), code) != std::end(kScanCodes);
}

// Empties the queue into `keys`; what it held must be whole keys.
void drain(pc::TypeAhead& queue, Keys& keys) {
  bool scanNext = false;
  for (std::size_t popped = 0; !queue.empty(); ++popped) {
    FUZZ_CHECK(popped < pc::TypeAhead::kCapacity);
    const std::uint8_t code = queue.pop();
    if (scanNext) FUZZ_CHECK(knownScanCode(code));
    scanNext = !scanNext && code == 0;
    keys.push_back(code);
  }
  FUZZ_CHECK(!scanNext);
}

// One stretch up to a timeout, fed in pieces of chunk(rest) bytes, draining the
// queue after every piece when `drainEach`.
template <typename Chunk>
void feedStretch(pc::KeyDecoder& decoder, pc::TypeAhead& queue, Bytes stretch, Chunk chunk,
                 bool drainEach, Keys& keys) {
  while (!stretch.empty()) {
    const std::size_t n = chunk(stretch.size());
    decoder.feed(stretch.first(n), queue);
    stretch = stretch.subspan(n);
    if (drainEach) drain(queue, keys);
  }
  decoder.expire(queue);
  FUZZ_CHECK(!decoder.pending());
  if (drainEach) drain(queue, keys);
}

// A few random places for the timeout to fire, and always the end.
std::vector<std::size_t> timeouts(fuzzsupport::Choices& choices, std::size_t size) {
  std::vector<std::size_t> at;
  for (std::size_t n = choices.between(1, 4); n > 0; --n) at.push_back(choices.between(0, size));
  at.push_back(size);
  std::sort(at.begin(), at.end());
  return at;
}

void decode(Bytes input, const std::vector<std::size_t>& timeouts, fuzzsupport::Choices& choices) {
  pc::KeyDecoder whole, single, pieces, piled;
  pc::TypeAhead wholeQ, singleQ, piecesQ, piledQ;
  Keys piledKeys;
  std::size_t from = 0;
  for (std::size_t to : timeouts) {
    const Bytes stretch = input.subspan(from, to - from);
    from = to;
    Keys wholeKeys, singleKeys, piecesKeys;
    const auto all = [](std::size_t rest) { return rest; };
    const auto one = [](std::size_t) { return std::size_t{1}; };
    const auto some = [&](std::size_t rest) { return choices.chunk(rest); };
    if (choices.oneIn(2)) {
      for (pc::KeyDecoder* d : {&whole, &single, &pieces, &piled}) d->expectCursorReport();
    }
    feedStretch(whole, wholeQ, stretch, all, true, wholeKeys);
    feedStretch(single, singleQ, stretch, one, true, singleKeys);
    feedStretch(pieces, piecesQ, stretch, some, true, piecesKeys);
    // Never drained until the end: the queue fills up and must still drop whole keys.
    feedStretch(piled, piledQ, stretch, some, false, piledKeys);
    // Each byte makes at most two codes, so up to here no key was dropped from a full queue.
    if (stretch.size() * 2 <= pc::TypeAhead::kCapacity) {
      FUZZ_CHECK(singleKeys == wholeKeys);
      FUZZ_CHECK(piecesKeys == wholeKeys);
    }
    const std::optional<pc::CursorReport> report = whole.takeCursorReport();
    FUZZ_CHECK(single.takeCursorReport() == report);
    FUZZ_CHECK(pieces.takeCursorReport() == report);
    FUZZ_CHECK(piled.takeCursorReport() == report);
    // The answers of who the terminal is, however they were split.
    FUZZ_CHECK(single.answers() == whole.answers());
    FUZZ_CHECK(pieces.answers() == whole.answers());
    FUZZ_CHECK(piled.answers() == whole.answers());
    // Still expecting a report or not, alike: one fed now is taken as such by both or neither.
    static constexpr std::uint8_t kReport[] = {0x1B, '[', '7', ';', '3', 'R'};
    pc::TypeAhead probeQ;
    for (pc::KeyDecoder* d : {&whole, &single}) d->feed(kReport, probeQ);
    FUZZ_CHECK(whole.takeCursorReport().has_value() == single.takeCursorReport().has_value());
    for (pc::KeyDecoder* d : {&whole, &single, &pieces, &piled}) d->stopExpectingCursorReport();
  }
  drain(piledQ, piledKeys);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const Bytes input(data, size);
  fuzzsupport::Choices choices(input);
  decode(input, {size}, choices);  // the timeout only at the end
  decode(input, timeouts(choices, size), choices);
  return 0;
}
