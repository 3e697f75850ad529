// Every way out gives the terminal back as it was, with the status a shell expects.

#include <gtest/gtest.h>
#include <signal.h>
#include <sys/wait.h>

#include <thread>

#include "flow/cycle_texts.hpp"
#include "pc/terminal/terminal.hpp"
#include "support/live_screen.hpp"
#include "support/modes.hpp"
#include "support/program_screens.hpp"
#include "support/pty_process.hpp"

namespace {

using namespace testsupport;

struct WayOut {
  const char* name;
  const char* keys;  // typed at the height prompt
  int signal;        // sent at the height prompt, 0 for none
  int exitCode;      // -1: ends by `killedBy`
  int killedBy;
};
void PrintTo(const WayOut& w, std::ostream* os) { *os << w.name; }

class WaysOut : public ::testing::TestWithParam<WayOut> {};

// The output as a terminal without an alternate screen takes it.
std::string withoutAlternateScreen(std::string out) {
  for (std::string_view mode : {"\x1b[?1049h", "\x1b[?1049l"}) {
    for (auto at = out.find(mode); at != std::string::npos; at = out.find(mode, at))
      out.erase(at, mode.size());
  }
  return out;
}

TEST_P(WaysOut, RestoreTheTerminal) {
  const WayOut& w = GetParam();
  Sandbox dir;
  PtyProcess program({.cwd = dir.path()});
  termios before = program.modesAtStart();
  LiveScreen live(program);
  ASSERT_TRUE(program.waitFrames(1));
  program.send("k");
  ASSERT_TRUE(live.waitFor(waitingAtHeightPrompt));
  program.send(w.keys);
  if (w.signal) program.signal(w.signal);
  auto status = program.wait();
  ASSERT_TRUE(status) << "the program did not end";
  if (w.exitCode >= 0) {
    ASSERT_TRUE(WIFEXITED(*status));
    EXPECT_EQ(WEXITSTATUS(*status), w.exitCode);
  } else {
    ASSERT_TRUE(WIFSIGNALED(*status)) << std::hex << *status;
    EXPECT_EQ(WTERMSIG(*status), w.killedBy);
  }
  EXPECT_TRUE(sameModes(before, program.modes()));
  EXPECT_TRUE(std::string_view(program.output()).ends_with(pc::kTerminalRestore));
  VtermScreen screen;
  screen.feed(program.output());
  EXPECT_FALSE(screen.altScreen());
  // A terminal that ignores the alternate screen (GNU screen without altscreen) is
  // left blank in its default colours, the cursor at the top left.
  VtermScreen single;
  single.feed(withoutAlternateScreen(program.output()));
  EXPECT_TRUE(blankInDefaultColours(single)) << single.text();
  EXPECT_EQ(single.cursorCol(), 1);
  EXPECT_EQ(single.cursorRow(), 1);
  EXPECT_EQ(program.stderrText(), "");
}

INSTANTIATE_TEST_SUITE_P(Terminal, WaysOut,
                         ::testing::Values(WayOut{"exit_on_o", "1.8 70\ro", 0, 0, 0},
                                           WayOut{"end_of_input", "\x04", 0, 0, 0},
                                           WayOut{"ctrl_c", "\x03", 0, -1, SIGINT},
                                           WayOut{"sigterm", "", SIGTERM, -1, SIGTERM},
                                           WayOut{"sighup", "", SIGHUP, -1, SIGHUP},
                                           WayOut{"ctrl_backslash", "\x1c", 0, -1, SIGQUIT},
                                           WayOut{"fault", "", SIGSEGV, -1, SIGSEGV},
                                           WayOut{"abort", "", SIGABRT, -1, SIGABRT}),
                         [](const ::testing::TestParamInfo<WayOut>& info) {
                           return std::string(info.param.name);
                         });

// A crash inside the program, in test builds of it: a fault on an extra thread once the intro
// is showing, and a stack overflow, whose crash handler runs on the thread's alternate signal
// stack.
TEST(Terminal, ACrashInsideTheProgramRestoresTheTerminal) {
  struct Crash {
    const char* name;
    const char* binary;
  } crashes[] = {{"fault on a thread", VARMOTIS_FAULTY_BINARY},
                 {"stack overflow", VARMOTIS_OVERFLOWING_BINARY}};
  for (const Crash& crash : crashes) {
    SCOPED_TRACE(crash.name);
    Sandbox dir;
    PtyOptions options{.cwd = dir.path(), .binary = crash.binary};
    // Under AddressSanitizer, let the program's own handler meet the fault.
    options.env.push_back("ASAN_OPTIONS=allow_user_segv_handler=1");
    PtyProcess program(options);
    termios before = program.modesAtStart();
    auto status = program.wait();
    ASSERT_TRUE(status);
    ASSERT_TRUE(WIFSIGNALED(*status));
    EXPECT_EQ(WTERMSIG(*status), SIGSEGV);
    EXPECT_GE(program.frames(), 1u) << "the crash came after the screen was set up";
    EXPECT_TRUE(sameModes(before, program.modes()));
    EXPECT_TRUE(std::string_view(program.output()).ends_with(pc::kTerminalRestore));
  }
}

bool stoppedWithin(const PtyProcess& program, std::chrono::milliseconds limit) {
  auto deadline = std::chrono::steady_clock::now() + limit;
  while (std::chrono::steady_clock::now() < deadline) {
    if (program.state() == 'T') return true;
    std::this_thread::sleep_for(10ms);
  }
  return false;
}

TEST(Terminal, CtrlZStopsWithTheTerminalRestoredAndFgRepaintsAndGoesOn) {
  Sandbox dir;
  PtyProcess program({.cwd = dir.path(), .jobControl = true});
  termios before = program.modesAtStart();
  LiveScreen live(program);
  ASSERT_TRUE(program.waitFrames(1));
  program.send("k");
  ASSERT_TRUE(live.waitFor(waitingAtHeightPrompt));
  program.send("1.");
  live.update();

  program.send("\x1a");
  ASSERT_TRUE(stoppedWithin(program, 5s));
  live.update();
  EXPECT_TRUE(sameModes(before, program.modes())) << "the shell gets a cooked terminal";
  EXPECT_FALSE(live.screen().altScreen());
  std::size_t stoppedAt = program.output().size();

  program.fg();
  ASSERT_TRUE(live.waitFor([](const VtermScreen& s) {
    return s.altScreen() && showsBytes(s, 28, 12, "1.") && s.cursorCol() == 30;
  }));
  std::string resumed = program.output().substr(stoppedAt);
  EXPECT_NE(resumed.find(pc::kTerminalSetup), std::string::npos);
  EXPECT_NE(resumed.find("\x1b[2J"), std::string::npos) << "the whole screen is painted again";
  EXPECT_FALSE(sameModes(before, program.modes())) << "raw again";
  // The half-typed line is still there and goes on.
  program.send("8\r");
  ASSERT_TRUE(live.waitFor(
      [](const VtermScreen& s) { return showsBytes(s, 30, 12, varmotis::kWeightPrompt); }));
  program.send("70\ro");
  auto status = program.wait();
  ASSERT_TRUE(status && WIFEXITED(*status));
  EXPECT_EQ(WEXITSTATUS(*status), 0);
  EXPECT_TRUE(sameModes(before, program.modes()));
}

// Started with SIGTSTP ignored, as a parent that keeps its children from stopping wants:
// Ctrl-Z stops nothing, and the program goes on.
TEST(Terminal, CtrlZStopsNothingWhenTheParentIgnoresIt) {
  Sandbox dir;
  PtyProcess program({.cwd = dir.path(), .jobControl = true, .ignoreSigtstp = true});
  LiveScreen live(program);
  ASSERT_TRUE(program.waitFrames(1));
  program.send("k");
  ASSERT_TRUE(live.waitFor(waitingAtHeightPrompt));
  program.send("\x1a");
  EXPECT_FALSE(stoppedWithin(program, 1s));
  program.send("1.80 70\r");
  ASSERT_TRUE(live.waitFor(atResult, 8s));
  program.send("o");
  auto status = program.wait();
  ASSERT_TRUE(status && WIFEXITED(*status));
  EXPECT_EQ(WEXITSTATUS(*status), 0);
}

TEST(Terminal, AStopDuringTheSlideLetsTheSlideGoOnWhereItWas) {
  Sandbox dir;
  PtyProcess program({.cwd = dir.path(), .jobControl = true});
  ASSERT_TRUE(program.waitFrames(1));
  program.send("k");
  ASSERT_TRUE(program.waitFrames(3, 5s));  // the intro and the slide's first two steps
  program.send("\x1a");
  ASSERT_TRUE(stoppedWithin(program, 5s));
  std::this_thread::sleep_for(500ms);
  program.fg();
  // Every position of the banner is shown, in order, from rows 9-11 up to rows 3-5.
  std::vector<int> tops;
  LiveScreen live(program);
  ASSERT_TRUE(live.waitFor([&](const VtermScreen& s) {
    for (int y = 1; y <= 25; ++y)
      if (s.glyph(5, y) == U'\u2554' && (tops.empty() || tops.back() != y)) tops.push_back(y);
    return waitingAtHeightPrompt(s);
  }));
  EXPECT_EQ(tops, (std::vector<int>{9, 8, 7, 6, 5, 4, 3}));
}

TEST(Terminal, ShrinkingShowsANoticeAndGrowingBackRepaintsWhileTimeGoesOn) {
  Sandbox dir;
  PtyProcess program({.cwd = dir.path()});
  LiveScreen live(program);
  ASSERT_TRUE(program.waitFrames(1));
  program.resize(20, 60);
  ASSERT_TRUE(live.waitFor([](const VtermScreen& s) { return s.contains("80x24"); }, 5s));
  program.send("k");
  std::this_thread::sleep_for(2500ms);  // the intro's pause, the slide and the beep go on
  program.resize(25, 80);
  ASSERT_TRUE(live.waitFor(waitingAtHeightPrompt, 5s));
  EXPECT_FALSE(live.screen().contains("80x24"));
  program.send("\x04");
  auto status = program.wait();
  ASSERT_TRUE(status && WIFEXITED(*status));
  EXPECT_EQ(WEXITSTATUS(*status), 0);
}

TEST(Terminal, TwentyFourRowsShowRowsOneToTwentyFourWithoutScrolling) {
  Sandbox dir;
  PtyProcess program({.cwd = dir.path(), .rows = 24});
  LiveScreen live(program, 24, 80);
  ASSERT_TRUE(program.waitFrames(1));
  program.send("k");
  ASSERT_TRUE(live.waitFor(waitingAtHeightPrompt));
  EXPECT_EQ(live.screen().linesScrolledOff(), 0);
  EXPECT_TRUE(showsBytes(live.screen(), 6, 4, varmotis::kBanner));
}

}  // namespace
