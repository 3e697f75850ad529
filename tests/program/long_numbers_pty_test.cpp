// Numbers of any length piped into standard input, read by the real program on a
// pseudo-terminal: each is read as a short one would be, and memory stays bounded.

#include <gtest/gtest.h>
#include <sys/wait.h>

#include <string>
#include <thread>

#include "support/live_screen.hpp"
#include "support/program_screens.hpp"
#include "support/pty_process.hpp"

namespace {

using namespace testsupport;

struct LongInput {
  const char* name;
  // Piped first; made when the test runs, not in every test process at its start.
  std::string (*first)();
  int refusals;      // beeps for heights refused in `first`, each with the height box still up
  const char* then;  // piped once the refusals have been heard
};
void PrintTo(const LongInput& c, std::ostream* os) { *os << c.name; }

class LongNumbers : public ::testing::TestWithParam<LongInput> {};

TEST_P(LongNumbers, AreReadWholeInBoundedMemory) {
  const LongInput& c = GetParam();
  Sandbox dir;
  PtyProcess program({.cwd = dir.path(), .stdinKind = PtyOptions::Stdin::kFeed});
  LiveScreen live(program);
  ASSERT_TRUE(program.waitFrames(1));
  const long idleKb = program.peakMemoryKb();
  program.send("k");
  ASSERT_TRUE(live.waitFor(atHeightPrompt));
  // Each cue that cannot be played rings the bell once: the prompt's has rung, and a
  // refusal, which comes only once all the digits are read, rings again.
  std::this_thread::sleep_for(400ms);
  live.update();
  const int bells = live.bells();
  ASSERT_TRUE(program.feedAll(c.first(), 60s)) << "the program stopped reading";
  if (c.refusals > 0) {
    ASSERT_TRUE(
        live.waitFor([&](const VtermScreen& v) { return v.bells() >= bells + c.refusals; }, 30s));
    std::this_thread::sleep_for(400ms);
    live.update();
    EXPECT_EQ(live.bells(), bells + c.refusals);
    EXPECT_TRUE(atHeightPrompt(live.screen())) << "the height is asked for again";
    ASSERT_TRUE(program.feedAll(c.then));
  }
  ASSERT_TRUE(live.waitFor(atResult, 30s));
  EXPECT_TRUE(screenMatches(live.screen(), resultScreen(1.8f, 70, 3, 78, 32)));
  // The target is 8 MB; this bound holds under the sanitizers too, yet no run that held the
  // digits could stay within it.
  EXPECT_LT(program.peakMemoryKb() - idleKb, 32 * 1024) << "KiB over the peak at the intro";
  program.send("o");
  auto status = program.wait();
  ASSERT_TRUE(status && WIFEXITED(*status));
  EXPECT_EQ(WEXITSTATUS(*status), 0);
}

INSTANTIATE_TEST_SUITE_P(
    Piped, LongNumbers,
    ::testing::Values(
        // 1.8 with 100,000 zeros: 1.8, in range, and 70 after it.
        LongInput{"zeros", [] { return "1.8" + std::string(100'000, '0') + " 70\n"; }, 0, ""},
        // A height of 48 million digits: out of range, refused once; what follows on its
        // line is read next.
        LongInput{"digits_48mb", [] { return std::string(48'000'000, '9') + " "; }, 1, "1.8 70\n"}),
    [](const ::testing::TestParamInfo<LongInput>& info) { return std::string(info.param.name); });

}  // namespace
