// A corpus of awkward input at the height prompt, each run through the real
// program twice: piped into standard input, and typed on its terminal.

#include <gtest/gtest.h>
#include <sys/wait.h>

#include <string>
#include <thread>
#include <vector>

#include "flow/cycle_texts.hpp"
#include "support/live_screen.hpp"
#include "support/program_screens.hpp"
#include "support/pty_process.hpp"

namespace {

using namespace testsupport;

enum class Outcome {
  kTaken,    // a height in range: the weight screen follows
  kRefused,  // a beep and a fresh box
  kSkipped,  // nothing that counts (only blanks or keys that give nothing): still waiting
  kEnd,      // input ends: the program leaves cleanly
  kUntyped,  // cannot be typed as such
};

struct BadInput {
  const char* name;
  std::string bytes;
  Outcome piped;
  Outcome typed;
  int refusals = 1;  // kRefused typed: the beeps, each a cue of its own that rings once
};
void PrintTo(const BadInput& b, std::ostream* os) { *os << b.name; }

std::string allHighBytes() {
  std::string s;
  for (int b = 0x80; b <= 0xFF; ++b) s += static_cast<char>(b);
  return s + "\n";
}

using O = Outcome;
const BadInput kCorpus[] = {
    {"comma", "1,80\n", O::kTaken, O::kTaken},  // 1 is taken; ",80" is left for the weight
    {"two_points", "1.80.5\n", O::kTaken, O::kTaken},
    {"leading_point", ".5\n", O::kRefused, O::kRefused},
    {"trailing_point", "5.\n", O::kRefused, O::kRefused},
    {"plus", "+1.8\n", O::kTaken, O::kTaken},
    {"minus", "-1.8\n", O::kRefused, O::kRefused},
    {"exponent", "1e0\n", O::kTaken, O::kTaken},
    {"huge_exponent", "1e999\n", O::kRefused, O::kRefused},
    {"tiny_exponent", "1e-999\n", O::kRefused, O::kRefused},
    // 0 is refused, then "x1p0" is no number: two beeps.
    {"hexadecimal", "0x1p0\n", O::kRefused, O::kRefused, 2},
    {"nan", "nan\n", O::kRefused, O::kRefused},
    {"inf", "inf\n", O::kRefused, O::kRefused},
    {"infinity", "infinity\n", O::kRefused, O::kRefused},
    {"blanks_around", "  1.8  \n", O::kTaken, O::kTaken},
    {"crlf", "1.8\r\n", O::kTaken, O::kTaken},
    {"nul_byte", std::string("\0\n", 2), O::kRefused, O::kSkipped},  // Ctrl-@ types nothing
    {"long_line", std::string(10000, 'a') + "\n", O::kRefused, O::kRefused},
    {"long_digits", std::string(5000, '1') + "\n", O::kRefused, O::kRefused},
    {"high_bytes", allHighBytes(), O::kRefused, O::kSkipped},  // no complete UTF-8 among them
    {"utf8_letter",
     "\xC3\xA9"
     "1.8\n",
     O::kRefused, O::kTaken},  // é types nothing
    {"broken_utf8", "\xC3(1.8\n", O::kRefused, O::kRefused},
    {"persian_digits", "\xDB\xB1.\xDB\xB8\n", O::kTaken, O::kTaken},              // ۱.۸
    {"arabic_indic_digits", "\xD9\xA1\xD9\xAB\xD9\xA8\n", O::kTaken, O::kTaken},  // ١٫٨
    {"separator_alone", "\xD9\xAB\n", O::kRefused, O::kRefused},                  // ٫
    {"persian_comma", "\xDB\xB1\xD8\x8C\xDB\xB8\n", O::kTaken, O::kTaken},  // ۱،۸: 1, then ",۸"
    // The screen's own Persian digits, as a file in that code page holds them: not UTF-8, so
    // typed they give only the point.
    {"code_page_digits", "\x81.\x88\n", O::kTaken, O::kRefused},
    {"persian_letter", "\xD8\xA7\n", O::kRefused, O::kRefused},  // ا
    {"no_final_newline", "1.8", O::kTaken, O::kUntyped},
    {"end_inside_number", "1.", O::kTaken, O::kUntyped},
    {"end_after_sign", "-", O::kRefused, O::kUntyped},
    {"nothing", "", O::kEnd, O::kUntyped},
};

bool freshHeightBox(const VtermScreen& s) {
  return typingCleared(s, 24, 32) && waitingAtHeightPrompt(s);
}

class Piped : public ::testing::TestWithParam<BadInput> {};

TEST_P(Piped, EndsAsTheTableSays) {
  const BadInput& c = GetParam();
  Sandbox dir;
  PtyProcess program(
      {.cwd = dir.path(), .stdinKind = PtyOptions::Stdin::kPipe, .stdinData = c.bytes});
  LiveScreen live(program);
  ASSERT_TRUE(program.waitFrames(1));
  program.send("k");
  bool weightShown = false;
  live.waitFor(
      [&](const VtermScreen& s) {
        // The weight screen: its banner drawn where the slide left it (the cursor
        // after the banner text, on row 4), then the weight box from column 20.
        weightShown = weightShown || (s.glyph(5, 3) == U'\u2554' && s.cursorRow() == 4) ||
                      s.glyph(20, 11) == U'\u2554';
        return false;
      },
      4500ms);
  // After the piped bytes comes the end of input: every case ends, status 0.
  auto status = program.wait();
  ASSERT_TRUE(status) << "no clean end";
  ASSERT_TRUE(WIFEXITED(*status));
  EXPECT_EQ(WEXITSTATUS(*status), 0);
  EXPECT_EQ(weightShown, c.piped == O::kTaken);
  EXPECT_EQ(program.stderrText(), "");
}

class Typed : public ::testing::TestWithParam<BadInput> {};

TEST_P(Typed, IsTakenRefusedOrSkipped) {
  const BadInput& c = GetParam();
  Sandbox dir;
  PtyProcess program({.cwd = dir.path()});
  LiveScreen live(program);
  ASSERT_TRUE(program.waitFrames(1));
  program.send("k");
  ASSERT_TRUE(live.waitFor(atHeightPrompt));
  // After 300 ms of quiet a beep rings the bell once.
  std::this_thread::sleep_for(400ms);
  live.update();
  int bells = live.bells();
  program.send(c.bytes);
  switch (c.typed) {
    case O::kTaken:
      ASSERT_TRUE(live.waitFor(atWeightPrompt, 5s));
      break;
    case O::kRefused:
      ASSERT_TRUE(live.waitFor(
          [&](const VtermScreen& s) { return s.bells() > bells && freshHeightBox(s); }, 5s));
      if (c.bytes.size() <= 128) {  // longer lines ring for every key past the limit
        std::this_thread::sleep_for(300ms);
        live.update();
        EXPECT_EQ(live.bells(), bells + c.refusals) << "one bell for each beep";
      }
      break;
    default:
      std::this_thread::sleep_for(400ms);
      live.update();
      EXPECT_EQ(live.bells(), bells) << "no beep";
      EXPECT_TRUE(freshHeightBox(live.screen()));
      program.send("1.8\r");
      ASSERT_TRUE(live.waitFor(atWeightPrompt));
  }
  program.send("\x04");
  auto status = program.wait();
  ASSERT_TRUE(status && WIFEXITED(*status));
  EXPECT_EQ(WEXITSTATUS(*status), 0);
}

std::string caseName(const ::testing::TestParamInfo<BadInput>& info) { return info.param.name; }

INSTANTIATE_TEST_SUITE_P(BadInput, Piped, ::testing::ValuesIn(kCorpus), caseName);
std::vector<BadInput> typable() {
  std::vector<BadInput> cases;
  for (const BadInput& c : kCorpus)
    if (c.typed != O::kUntyped) cases.push_back(c);
  return cases;
}
INSTANTIATE_TEST_SUITE_P(BadInput, Typed, ::testing::ValuesIn(typable()), caseName);

}  // namespace
