// The program asks the terminal, without waiting for the answer, whether it decodes
// UTF-8; where it does not, a short ASCII notice stands in place of the screen. The
// answer is never a key, and keys typed meanwhile are kept.

#include <gtest/gtest.h>
#include <sys/wait.h>

#include <algorithm>
#include <chrono>
#include <optional>
#include <string>
#include <string_view>
#include <thread>

#include "flow/intro_texts.hpp"
#include "pc/terminal/terminal.hpp"
#include "pc/terminal/terminal_session.hpp"
#include "screen/notices.hpp"
#include "support/live_screen.hpp"
#include "support/modes.hpp"
#include "support/program_screens.hpp"
#include "support/pty_process.hpp"

namespace {

using namespace testsupport;

bool showsIntro(const VtermScreen& s) { return showsBytes(s, 13, 11, varmotis::kIntroLine1); }
// Past the first frame, which goes before any answer; only 7-bit bytes are in it.
bool firstFrameIn7Bits(PtyProcess& program) {
  if (!program.waitFrames(1)) return false;
  std::string out = program.output();
  out.erase(0, out.find(pc::kUtf8Probe) + pc::kUtf8Probe.size());
  return std::all_of(out.begin(), out.end(), [](char c) { return (c & 0x80) == 0; });
}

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
  PtyProcess program({.cwd = dir.path(),
                      .env = {"TERM=xterm-256color", "COLORTERM=truecolor", a.lang},
                      .answersUtf8Probe = false});
  LiveScreen live(program);
  ASSERT_TRUE(program.waitFrames(1));
  ASSERT_NE(program.output().find(pc::kUtf8Probe), std::string::npos);
  EXPECT_TRUE(firstFrameIn7Bits(program)) << "the first frame came before any answer";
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
  PtyProcess program({.cwd = dir.path(), .answersUtf8Probe = false});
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

// The terminal's answers of who it is, with keys typed between them, never become keys nor
// show: the intro ends by its key, the height line gets only what was typed, and the
// terminal's family (xterm: no override) is known.
TEST(Utf8Probe, AnswersAmongTypedKeysNeverReachTheKeysOrTheScreen) {
  Sandbox dir;
  PtyProcess program({.cwd = dir.path(), .answersUtf8Probe = false});
  LiveScreen live(program);
  ASSERT_TRUE(program.waitFrames(1));
  program.send("\x1bP>|XTerm(379)\x1b\\k");
  program.send("\x1b[>41;379;0c1.");
  program.send("\x1b[2;2R8\r");
  bool stray = false;
  ASSERT_TRUE(live.waitFor([&](const VtermScreen& s) {
    stray = stray || s.contains("XTerm") || s.contains("379") || s.contains(">|");
    return atWeightPrompt(s);
  }));
  EXPECT_FALSE(stray) << "an answer reached the screen";
  EXPECT_EQ(program.output().find("\xe2\x80\xad"), std::string::npos) << "xterm gets no override";
  program.send("\x04");
  ASSERT_TRUE(program.wait());
}

// A terminal that answers no question at all (the time for the answers runs out) is as every
// terminal was before the program asked: the override, and nothing but the set-up, the
// questions, the frames and the restore; with no terminfo entry, TERM=dumb or a known one.
TEST(Utf8Probe, ATerminalThatAnswersNothingGetsWhatEveryTerminalGot) {
  for (const char* term : {"xterm-256color", "dumb", "varmotis-no-such-terminal"}) {
    SCOPED_TRACE(term);
    Sandbox dir;
    PtyProcess program({.cwd = dir.path(),
                        .env = {std::string("TERM=") + term, "LANG=C.UTF-8"},
                        .answersUtf8Probe = false});
    LiveScreen live(program);
    ASSERT_TRUE(live.waitFor(atIntro, 5s));
    program.send("k");
    ASSERT_TRUE(live.waitFor(waitingAtHeightPrompt));
    program.send("\x04");
    ASSERT_TRUE(program.wait());
    std::string_view out = program.output();
    ASSERT_TRUE(out.starts_with(std::string(pc::kTerminalSetup) + std::string(pc::kUtf8Probe)));
    out.remove_prefix(pc::kTerminalSetup.size() + pc::kUtf8Probe.size());
    EXPECT_NE(out.find("\xe2\x80\xad"), std::string_view::npos) << "the override";
    const std::string restore = std::string(pc::kSyncOutputOff) +
                                (term == std::string_view("xterm-256color") ? "\x1b]112\x07" : "") +
                                std::string(pc::kTerminalRestore);
    ASSERT_TRUE(out.ends_with(restore));
    out.remove_suffix(restore.size());
    while (!out.empty()) {
      ASSERT_TRUE(out.starts_with("\x1b[?2026h")) << "stray bytes: " << out.substr(0, 40);
      auto end = out.find(kFrameEnd);
      ASSERT_NE(end, std::string_view::npos);
      out.remove_prefix(end + kFrameEnd.size());
    }
  }
}

// The intro's two seconds run from the moment its whole screen is on the terminal, however
// late the answer that lets its rows beyond ASCII go out: a key typed at once ends it no sooner.
TEST(Utf8Probe, TheIntrosPauseRunsFromWhenItsWholeScreenIsShown) {
  struct Case {
    const char* name;
    std::optional<std::chrono::milliseconds> answerAfter;  // none: no answer, the time runs out
  } cases[] = {{"a late answer", 700ms}, {"no answer", std::nullopt}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Sandbox dir;
    PtyProcess program({.cwd = dir.path(), .answersUtf8Probe = false});
    LiveScreen live(program);
    ASSERT_TRUE(program.waitFrames(1));
    program.send("k");
    if (c.answerAfter) {
      program.readUntil([](const std::string&) { return false; }, *c.answerAfter);
      live.update();
      EXPECT_FALSE(atIntro(live.screen())) << "its Persian rows went before the answer";
      program.send("\x1b[2;2R");
    }
    ASSERT_TRUE(live.waitFor(atIntro, 3s));
    const auto shown = std::chrono::steady_clock::now();
    ASSERT_TRUE(live.waitFor(
        [](const VtermScreen& s) {
          return s.bg(1, 1) == Rgb{0xAA, 0x55, 0x00};
        },
        5s))
        << "the brown screen of the banner's slide";
    EXPECT_GE(std::chrono::steady_clock::now() - shown, 1900ms);
    program.send("\x04");
    ASSERT_TRUE(program.wait());
  }
}

// An 8-bit terminal takes the bytes of a UTF-8 character for C1 controls (0x9B starts a
// control sequence, 0x90 and 0x9D strings that swallow what follows, 0x88 sets a tab stop).
// Until the answer, only 7-bit bytes go out but the question's own character (two
// printable Latin-1 bytes, no C1 control); a Latin-1 answer leaves the notice alone on a
// clean screen, and Ctrl-C, as it says, leaves the terminal as it was.
TEST(Utf8Probe, ALatin1TerminalGetsNoByteAbove127AndOnlyTheNotice) {
  Sandbox dir;
  PtyProcess program({.cwd = dir.path(), .answersUtf8Probe = false});
  LiveScreen live(program);
  EXPECT_TRUE(firstFrameIn7Bits(program)) << "the first frame goes at once";
  program.send("\x1b[2;3R");
  EXPECT_TRUE(live.waitFor(showsUtf8Notice)) << live.screen().text();
  program.send("k");  // keys go on to the program, the notice stays
  program.readUntil([](const std::string&) { return false; }, 500ms);
  program.send("\x03");
  auto status = program.wait();
  ASSERT_TRUE(status);
  EXPECT_TRUE(WIFSIGNALED(*status) && WTERMSIG(*status) == SIGINT);

  std::string out = program.output();
  auto probe = out.find(pc::kUtf8Probe);
  ASSERT_NE(probe, std::string::npos);
  out.replace(probe, pc::kUtf8Probe.size(), "");
  for (std::size_t i = 0; i < out.size(); ++i) {
    ASSERT_LT(static_cast<unsigned char>(out[i]), 0x80)
        << "byte " << i << " of " << testing::PrintToString(out);
  }
  EXPECT_EQ(out.find("\x1bH"), std::string::npos) << "a tab stop set";
  EXPECT_TRUE(testsupport::sameModes(program.modes(), program.modesAtStart()));
  EXPECT_TRUE(std::string_view(out).ends_with(pc::kTerminalRestore));

  // What the screen held under the notice is gone: its words are all there is.
  VtermScreen screen;
  screen.feed(out.substr(0, out.rfind(pc::kTerminalRestore)));
  std::string words;
  for (int row = 1; row <= screen.rows(); ++row) {
    std::string text = screen.rowText(row);
    auto first = text.find_first_not_of(' ');
    if (first == std::string::npos) continue;
    if (!words.empty()) words += ' ';
    words += text.substr(first, text.find_last_not_of(' ') - first + 1);
  }
  EXPECT_EQ(words, varmotis::kNotUtf8Wordings[0]);
}

}  // namespace
