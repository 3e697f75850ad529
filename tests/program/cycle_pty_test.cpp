// The measurement cycle, run by the real program on a pseudo-terminal.

#include <gtest/gtest.h>

#include <string>
#include <thread>

#include "flow/cycle_texts.hpp"
#include "pc/display/glyphs.hpp"
#include "support/cycle_session.hpp"
#include "support/expected_screen.hpp"
#include "support/live_screen.hpp"
#include "support/program_screens.hpp"
#include "support/pty_process.hpp"

namespace {

using namespace testsupport;
using namespace varmotis;

// The index for these values is 70 / 1.80², about 21.6. The cursor must rest 16 columns past the
// last argument given to resultScreen (32 gives 48), and the overweight test holds the same
// distance (33 gives 49).
TEST(Cycle, TheRoadOf180And70EndsInTheWidePanelAndLeavesOnO) {
  CycleSession s;
  s.toHeightPrompt();
  s.type("1.80\r");
  ASSERT_TRUE(s.live.waitFor(atWeightPrompt));
  s.type("70\r");
  ASSERT_TRUE(s.live.waitFor(atResult, 5s));
  EXPECT_TRUE(screenMatches(s.live.screen(), resultScreen(1.80f, 70, 3, 78, 32)));
  EXPECT_EQ(s.live.screen().cursorCol(), 48);
  EXPECT_EQ(s.live.screen().cursorRow(), 14);
  s.type("o");
  EXPECT_EQ(s.exitStatus(), 0);
}

TEST(Cycle, AnOverweightResultSpansColumns17To65) {
  CycleSession s;
  s.toHeightPrompt();
  // One line answers both prompts, so the test waits straight for the result. 110 / 2.0² is 27.5,
  // and the index noted here is its whole part.
  s.type("2.0 110\r");  // index 27
  ASSERT_TRUE(s.live.waitFor(atResult, 8s));
  EXPECT_TRUE(screenMatches(s.live.screen(), resultScreen(2.0f, 110, 17, 65, 33)));
  EXPECT_EQ(s.live.screen().cursorCol(), 49);
}

// Checks the recorded output instead of the live screen: the bytes are replayed into a screen of
// their own and compared at each frame, so no position can slip by between two looks.
TEST(Cycle, TheBannerSlidesUpOneRowAFrameOverBareBackground) {
  CycleSession s;
  ASSERT_TRUE(s.program.waitFrames(1));
  s.program.send("k");
  VtermScreen screen;
  // Frame 1 is the intro without its letters, frame 2 the letters once the terminal has said
  // it decodes UTF-8; frames 3..9 are the seven positions.
  int step = -1;
  std::string out;
  ASSERT_TRUE(s.program.waitFrames(10, 6s));
  screen.feedFrames(s.program.output(), [&](int frame) {
    if (frame < 3 || frame > 9) return;
    // Frame 3 is step 1 with the box's top at row 9, and frame 9 is step 7 with the top at row 3.
    // The banner text, one row lower, so climbs from row 10 to row 4.
    step = frame - 2;
    ExpectedScreen expected(0x6F);
    int top = 10 - step;
    expected.box(5, top, 74, top + 2, kDoubleFrame, 0x1F).shadow(5, top, 74, top + 2);
    expected.text(6, top + 1, kBanner, 0x1F);
    EXPECT_TRUE(screenMatches(screen, expected)) << "step " << step;
  });
  // Starting from -1, step gets to 7 only if the callback saw frame 9; without this, a replay that
  // compared nothing would pass.
  EXPECT_EQ(step, 7);
}

TEST(Cycle, OneLineAnswersBothPrompts) {
  CycleSession s;
  s.toHeightPrompt();
  bool weightShown = false;
  s.type("1.80 70\r");
  ASSERT_TRUE(s.live.waitFor(
      [&](const VtermScreen& v) {
        // Kept once true, because the weight screen has given way to the result by the time the
        // wait ends.
        weightShown = weightShown || showsBytes(v, 30, 12, kWeightPrompt);
        return atResult(v);
      },
      8s));
  EXPECT_TRUE(weightShown) << "the weight screen was drawn on the way";
}

// One line typed at one prompt. Not taken means exactly one beep and the same prompt again with
// its typing cleared.
struct Entry {
  const char* name;
  bool weight;  // typed at the weight prompt (after a height of 1.80)
  const char* keys;
  bool taken;
};
// GoogleTest calls this to show a failing parameter by its name instead of as raw bytes.
void PrintTo(const Entry& e, std::ostream* os) { *os << e.name; }

class Entries : public ::testing::TestWithParam<Entry> {};

TEST_P(Entries, AreTakenOrRefusedWithOneBeep) {
  const Entry& c = GetParam();
  CycleSession s;
  s.toHeightPrompt();
  if (c.weight) {
    s.type("1.80\r");
    ASSERT_TRUE(s.live.waitFor(atWeightPrompt));
  }
  // After 300 ms of quiet every cue rings the bell once, so bells count beeps.
  std::this_thread::sleep_for(400ms);
  s.live.update();
  int bells = s.live.bells();
  s.type(c.keys);
  if (c.taken) {
    ASSERT_TRUE(s.live.waitFor(c.weight ? atResult : atWeightPrompt, 5s));
    return;
  }
  // The typing area is also empty before the keys arrive, so a cleared box alone proves nothing;
  // the higher bell count ties it to this refusal.
  ASSERT_TRUE(s.live.waitFor([&](const VtermScreen& v) {
    return v.bells() > bells && typingCleared(v, c.weight ? 25 : 28, c.weight ? 29 : 32);
  }));
  // Leaves time for a wrong second beep to ring before the exact count is checked.
  std::this_thread::sleep_for(300ms);
  s.live.update();
  EXPECT_EQ(s.live.bells(), bells + 1) << "one beep";
  EXPECT_TRUE(c.weight ? atWeightPrompt(s.live.screen()) : atHeightPrompt(s.live.screen()));
}

// The limits themselves are taken, 0.6 and 3.0 for the height, 30 and 250 for the weight, and the
// values just outside are refused. In the backspace row 0x7f removes the 9, leaving 1.8; its
// literal is split because "\x7f8" would read as a single hex escape.
INSTANTIATE_TEST_SUITE_P(
    Cycle, Entries,
    ::testing::Values(
        Entry{"height_0_6", false, "0.6\r", true}, Entry{"height_3_0", false, "3.0\r", true},
        Entry{"height_0_59", false, "0.59\r", false}, Entry{"height_3_01", false, "3.01\r", false},
        Entry{"height_abc", false, "abc\r", false}, Entry{"weight_30", true, "30\r", true},
        Entry{"weight_250", true, "250\r", true}, Entry{"weight_29_9", true, "29.9\r", false},
        Entry{"weight_250_1", true, "250.1\r", false}, Entry{"weight_abc", true, "abc\r", false},
        Entry{"backspace", false,
              "1.9\x7f"
              "8\r",
              true}),
    [](const ::testing::TestParamInfo<Entry>& info) { return std::string(info.param.name); });

TEST(Cycle, LettersAfterTheHeightAreLeftForTheWeightWhichRefusesThem) {
  CycleSession s;
  s.toHeightPrompt();
  s.type("1.8kg\r");
  ASSERT_TRUE(s.live.waitFor(atWeightPrompt));
  // The weight box was drawn, refused the left-over "kg" and is waiting afresh.
  s.type("70\r");
  ASSERT_TRUE(s.live.waitFor(atResult, 5s));
  EXPECT_TRUE(screenMatches(s.live.screen(), resultScreen(1.8f, 70, 3, 78, 32)));
}

TEST(Cycle, EmptyLinesAreSkippedWithoutABeep) {
  CycleSession s;
  s.toHeightPrompt();
  // The quiet comes first so that a wrong beep would ring the bell and show in the count.
  std::this_thread::sleep_for(400ms);
  s.live.update();
  int bells = s.live.bells();
  s.type("\r\r\r");
  std::this_thread::sleep_for(400ms);
  s.live.update();
  EXPECT_EQ(s.live.bells(), bells);
  EXPECT_EQ(s.live.screen().cursorCol(), 28) << "the cursor waits where typing starts";
  s.type("1.8\r");
  ASSERT_TRUE(s.live.waitFor(atWeightPrompt));
}

TEST(Cycle, ALongLineIsCutAtTheConsoleLimitAndRefused) {
  CycleSession s;
  s.toHeightPrompt();
  // Cut or whole, a row of twos is far above 3.0. Bells are not counted here, since keys past the
  // limit ring as well.
  s.type(std::string(200, '2') + "\r");
  ASSERT_TRUE(s.live.waitFor([](const VtermScreen& v) { return typingCleared(v, 28, 32); }));
  s.type("1.8 70\r");
  ASSERT_TRUE(s.live.waitFor(atResult, 5s));
}

TEST(Cycle, OnlyLowerCaseHAndOActAtTheChoice) {
  CycleSession s;
  s.toHeightPrompt();
  s.type("1.8 70\r");
  ASSERT_TRUE(s.live.waitFor(atResult, 5s));
  s.type(
      "HO\r\x1b"
      "x\x04");
  std::this_thread::sleep_for(300ms);
  s.live.update();
  EXPECT_TRUE(screenMatches(s.live.screen(), resultScreen(1.8f, 70, 3, 78, 32)));
  // Taken after the ignored keys have settled, so that the later comparison counts only frames
  // drawn for the h.
  std::size_t frames = s.program.frames();
  s.type("h");
  // The slide again, with no intro, then both values asked for again.
  ASSERT_TRUE(s.live.waitFor(
      [](const VtermScreen& v) { return showsBytes(v, 6, 10, kBanner) && !atResult(v); }));
  EXPECT_GT(s.program.frames(), frames);
  ASSERT_TRUE(s.live.waitFor(atHeightPrompt));
  s.type("1.8 70\r");
  ASSERT_TRUE(s.live.waitFor(atResult, 5s));
  s.type("o");
  EXPECT_EQ(s.exitStatus(), 0);
}

// A terminal sends Alt+key as ESC and the key, in one go: the PC's Alt codes,
// which type nothing and choose nothing.
TEST(Cycle, AltKeysTypeNothingAndChooseNothing) {
  CycleSession s;
  s.toHeightPrompt();
  // Alt+1 then Enter is an empty line, skipped: a typed 1 would be a height.
  s.type(
      "\x1b"
      "1\r");
  std::this_thread::sleep_for(400ms);
  s.live.update();
  EXPECT_TRUE(waitingAtHeightPrompt(s.live.screen())) << "Alt+1 typed something";
  // Had Alt+5 typed its digit, the height would be 1.85; the result below is for 1.8.
  s.type(
      "1.8\x1b"
      "5 70\r");
  ASSERT_TRUE(s.live.waitFor(atResult, 5s));
  EXPECT_TRUE(screenMatches(s.live.screen(), resultScreen(1.8f, 70, 3, 78, 32)));
  s.expectTheChoiceIgnores({"\x1bo", "\x1bh"}, resultScreen(1.8f, 70, 3, 78, 32));
  s.type("o");
  EXPECT_EQ(s.exitStatus(), 0);
}

// Here the height is already taken and the end of input still gives status 0, whereas at the
// choice after a result the same key is ignored.
TEST(Cycle, CtrlDAtTheWeightPromptLeavesAsOnO) {
  CycleSession s;
  s.toHeightPrompt();
  s.type("1.80\r");
  ASSERT_TRUE(s.live.waitFor(atWeightPrompt));
  s.type("\x04");
  EXPECT_EQ(s.exitStatus(), 0);
}

}  // namespace
