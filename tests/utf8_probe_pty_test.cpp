// The program asks the terminal, without waiting for the answer, whether it decodes
// UTF-8; where it does not, a short ASCII notice stands in place of the screen. The
// answer is never a key, and keys typed meanwhile are kept.

#include <gtest/gtest.h>

#include <string>
#include <thread>

#include "flow/intro_texts.hpp"
#include "pc/terminal_session.hpp"
#include "support/live_screen.hpp"
#include "support/program_screens.hpp"
#include "support/pty_process.hpp"

namespace {

using namespace testsupport;

bool showsIntro(const VtermScreen& s) { return showsBytes(s, 13, 11, varmotis::kIntroLine1); }

// Every row of the terminal holds ASCII only, and the notice's key word.
bool showsUtf8Notice(const VtermScreen& s) {
  for (int row = 1; row <= s.rows(); ++row)
    for (int col = 1; col <= s.cols(); ++col)
      if (s.glyph(col, row) > 0x7E) return false;
  return s.contains("UTF-8");
}

struct Answer {
  const char* name;
  const char* lang;
  const char* answer;  // what the terminal says to the question; "" for nothing
  bool decodesUtf8;
};
void PrintTo(const Answer& a, std::ostream* os) { *os << a.name; }

class Utf8Probe : public ::testing::TestWithParam<Answer> {};

// The question comes before the first frame, which does not wait for the answer; a key
// typed before the answer arrives is kept.
TEST_P(Utf8Probe, TheAnswerDecidesBetweenScreenAndNotice) {
  const Answer& a = GetParam();
  Sandbox dir;
  PtyProcess program(
      {.cwd = dir.path(), .env = {"TERM=xterm-256color", "COLORTERM=truecolor", a.lang}});
  LiveScreen live(program);
  ASSERT_TRUE(program.waitFrames(1));
  ASSERT_NE(program.output().find(pc::kUtf8Probe), std::string::npos);
  EXPECT_TRUE(live.waitFor(showsIntro)) << "the first frame came before any answer";
  program.send(std::string("k") + a.answer);
  if (a.decodesUtf8) {
    EXPECT_TRUE(live.waitFor(waitingAtHeightPrompt)) << "the key typed before the answer is lost";
  } else {
    EXPECT_TRUE(live.waitFor(showsUtf8Notice));
  }
  program.send("\x04");
  auto status = program.wait();
  ASSERT_TRUE(status);
}

INSTANTIATE_TEST_SUITE_P(Terminal, Utf8Probe,
                         ::testing::Values(Answer{"utf8", "LANG=C.UTF-8", "\x1b[2;2R", true},
                                           Answer{"utf8_with_lang_c", "LANG=C", "\x1b[2;2R", true},
                                           Answer{"no_answer", "LANG=C.UTF-8", "", true},
                                           Answer{"latin1", "LANG=C.UTF-8", "\x1b[2;3R", false}),
                         [](const ::testing::TestParamInfo<Answer>& info) {
                           return std::string(info.param.name);
                         });

// The answer alone is not a key: the intro, which leaves on any key after its pause,
// stays.
TEST(Utf8Probe, TheAnswerIsNoKey) {
  Sandbox dir;
  PtyProcess program({.cwd = dir.path()});
  LiveScreen live(program);
  ASSERT_TRUE(program.waitFrames(1));
  program.send("\x1b[2;2R");
  // Past the intro's two-second pause, with room to spare.
  program.readUntil([](const std::string&) { return false; }, 3s);
  live.update();
  EXPECT_TRUE(showsIntro(live.screen()));
  program.send("k");
  EXPECT_TRUE(live.waitFor(waitingAtHeightPrompt));
  program.send("\x04");
  ASSERT_TRUE(program.wait());
}

}  // namespace
