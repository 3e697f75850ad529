// Standard input in random pieces through the number scanner, read the way the
// program reads it: a number, or on a refusal the rest of the line dropped, until
// the input ends. Every number must be what strtof makes of exactly the text
// taken, its Persian digits and separator written as Latin ones, and the reading
// must not depend on how the input arrived.

#include <bit>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <functional>
#include <string>
#include <vector>

#include "pc/bios/number_scanner.hpp"
#include "pc/keyboard/input_buffer.hpp"
#include "tests/fuzz/fuzz_support.hpp"

namespace {

bool isSpace(int c) { return c == ' ' || (c >= '\t' && c <= '\r'); }

// strtof reads hexadecimal, inf and nan too, where the scanner stops early or
// refuses; elsewhere the two must take the same text.
bool strtofReadsMore(const std::string& text) {
  std::size_t i = 0;
  while (i < text.size() && isSpace(text[i])) ++i;
  if (i < text.size() && (text[i] == '+' || text[i] == '-')) ++i;
  if (i + 1 < text.size() && text[i] == '0' && (text[i + 1] == 'x' || text[i + 1] == 'X')) {
    return true;
  }
  return i < text.size() && (text[i] == 'i' || text[i] == 'I' || text[i] == 'n' || text[i] == 'N');
}

// The input with its Persian digits (the set's bytes and UTF-8, Persian and Arabic-Indic)
// and the Persian decimal separator written as Latin digits and a point, as strtof reads
// them; `at[i]` is where the input's byte i stands in it, -1 inside a two-byte character.
struct Latin {
  std::string text;
  std::vector<long> at;
};

Latin latinOf(const std::string& input) {
  Latin latin;
  for (std::size_t i = 0; i < input.size(); ++i) {
    const auto c = static_cast<unsigned char>(input[i]);
    const auto next = i + 1 < input.size() ? static_cast<unsigned char>(input[i + 1]) : 0;
    latin.at.push_back(static_cast<long>(latin.text.size()));
    char as = static_cast<char>(c);
    bool pair = true;
    if (c == 0xDB && next >= 0xB0 && next <= 0xB9) {
      as = static_cast<char>('0' + next - 0xB0);
    } else if (c == 0xD9 && next >= 0xA0 && next <= 0xA9) {
      as = static_cast<char>('0' + next - 0xA0);
    } else if (c == 0xD9 && next == 0xAB) {
      as = '.';
    } else {
      pair = false;
      if (c >= 0x80 && c <= 0x89) as = static_cast<char>('0' + c - 0x80);
    }
    latin.text += as;
    if (pair) {
      latin.at.push_back(-1);
      ++i;
    }
  }
  latin.at.push_back(static_cast<long>(latin.text.size()));
  return latin;
}

struct Step {
  int result;
  std::uint32_t value;  // the float's bits when result is 1
  std::size_t consumed;
  friend bool operator==(const Step&, const Step&) = default;
};

// One call of the scanner at `at`, checked against strtof.
Step scanOnce(pc::InputBuffer& in, const std::string& input, const Latin& latin,
              const std::function<std::size_t()>& at) {
  const std::size_t before = at();
  float value = 0;
  const int result = pc::scanFloat(in, value);
  const std::size_t after = at();
  FUZZ_CHECK(result == -1 || result == 0 || result == 1);
  FUZZ_CHECK(after >= before && after <= input.size());
  // The scanner takes whole characters.
  FUZZ_CHECK(latin.at[before] >= 0 && latin.at[after] >= 0);
  const std::string& text = latin.text;
  const auto from = static_cast<std::size_t>(latin.at[before]);
  const auto to = static_cast<std::size_t>(latin.at[after]);

  std::size_t blanks = from;
  while (blanks < to && isSpace(static_cast<unsigned char>(text[blanks]))) ++blanks;
  const std::string number = text.substr(blanks, to - blanks);
  const std::string rest = text.substr(from);
  char* end = nullptr;
  std::strtof(rest.c_str(), &end);
  const std::size_t strtofTook = static_cast<std::size_t>(end - rest.c_str());

  if (result == 1) {
    FUZZ_CHECK(!number.empty());
    const float expected = std::strtof(number.c_str(), &end);
    FUZZ_CHECK(end == number.c_str() + number.size());
    FUZZ_CHECK(std::bit_cast<std::uint32_t>(value) == std::bit_cast<std::uint32_t>(expected));
  } else {
    FUZZ_CHECK(number.empty());
    if (result == -1) FUZZ_CHECK(after == input.size());
    if (result == 0)
      FUZZ_CHECK(after < input.size() && !isSpace(static_cast<unsigned char>(input[after])));
  }
  if (!strtofReadsMore(rest)) FUZZ_CHECK(result == 1 ? to - from == strtofTook : strtofTook == 0);
  return {result, result == 1 ? std::bit_cast<std::uint32_t>(value) : 0, after - before};
}

// Reads `text` to its end as the program does, handed over in pieces of chunk(rest).
std::vector<Step> readAll(const std::string& text,
                          const std::function<std::size_t(std::size_t)>& chunk) {
  std::size_t delivered = 0;
  int refillsAfterEnd = 0;
  bool ended = false;
  pc::InputBuffer in([&](std::string& append) {
    if (ended) ++refillsAfterEnd;
    if (delivered == text.size()) {
      ended = true;
      return false;
    }
    const std::size_t n = chunk(text.size() - delivered);
    append.append(text, delivered, n);
    delivered += n;
    return true;
  });
  const auto at = [&] { return delivered - in.buffered(); };
  const Latin latin = latinOf(text);

  std::vector<Step> steps;
  for (;;) {
    const std::size_t before = at();
    steps.push_back(scanOnce(in, text, latin, at));
    if (steps.back().result == -1) break;
    if (steps.back().result == 0) {
      int c;
      do {
        c = in.get();
      } while (c != '\n' && c != -1);
    }
    FUZZ_CHECK(at() > before);  // every round takes something, so the loop ends
  }
  FUZZ_CHECK(at() == text.size());
  float unused;
  FUZZ_CHECK(pc::scanFloat(in, unused) == -1);
  FUZZ_CHECK(in.peek() == -1 && in.get() == -1);
  FUZZ_CHECK(refillsAfterEnd == 0);
  return steps;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string text(reinterpret_cast<const char*>(data), size);
  fuzzsupport::Choices choices({data, size});
  const std::vector<Step> whole = readAll(text, [](std::size_t rest) { return rest; });
  FUZZ_CHECK(readAll(text, [](std::size_t) { return 1; }) == whole);
  FUZZ_CHECK(readAll(text, [&](std::size_t rest) { return choices.chunk(rest); }) == whole);
  return 0;
}
