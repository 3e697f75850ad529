// The real program on a pseudo-terminal: start-up, the intro screen and the way out.

#include <gtest/gtest.h>
#include <sys/wait.h>

#include <chrono>
#include <filesystem>
#include <fstream>

#include "flow/intro_texts.hpp"
#include "pc/terminal/terminal.hpp"
#include "pc/terminal/terminal_session.hpp"
#include "support/expected_screen.hpp"
#include "support/modes.hpp"
#include "support/pty_process.hpp"
#include "support/vterm_screen.hpp"

namespace {

using namespace testsupport;
using namespace std::chrono_literals;

ExpectedScreen introScreen() {
  ExpectedScreen s(0x07);
  s.box(12, 9, 68, 16, kDoubleFrame, 0x1F).shadow(12, 9, 68, 16);
  using namespace varmotis;
  s.text(13, 11, kIntroLine1, 0x1F).text(13, 12, kIntroLine2, 0x1F);
  s.text(13, 13, kIntroLine3, 0x1F).text(13, 14, kIntroLine4, 0x1F);
  return s;
}

TEST(Startup, WithoutTheDriverPrintsTwoLinesAndLeavesTheTerminalAlone) {
  Sandbox dir(false);
  // A driver elsewhere on the search path does not count.
  Sandbox elsewhere(true);
  PtyOptions options{.cwd = dir.path(), .stdoutToPipe = true};
  options.env.push_back("PATH=" + elsewhere.path() + ":/usr/bin:/bin");
  PtyProcess program(options);
  termios before = program.modesAtStart();
  auto status = program.wait();
  ASSERT_TRUE(status);
  EXPECT_TRUE(WIFEXITED(*status));
  EXPECT_EQ(WEXITSTATUS(*status), 1);
  EXPECT_EQ(program.stdoutText(),
            "VEGAF.COM not found !\ncopy VEGAF.COM to current directory , then try again.\n");
  EXPECT_EQ(program.output(), "") << "no byte may reach the terminal";
  EXPECT_EQ(program.stderrText(), "");
  EXPECT_TRUE(sameModes(before, program.modes()));
}

TEST(Startup, AnUnreadableDriverFileIsRefusedToo) {
  if (::geteuid() == 0) GTEST_SKIP() << "needs a user other than root, who reads every file";
  Sandbox dir(true);
  std::filesystem::permissions(dir.path() + "/vegaf.com", std::filesystem::perms::none);
  PtyProcess program({.cwd = dir.path(), .stdoutToPipe = true});
  auto status = program.wait();
  ASSERT_TRUE(status);
  EXPECT_EQ(WEXITSTATUS(*status), 1);
}

// Where a vegaf.com that leaves a mark when run is put, and what the current directory
// holds for the probe.
struct PlantedDriver {
  const char* name;
  bool onPath;  // a planted one in a directory first on PATH
  // What stands at ./vegaf.com: a planted one, a file that is no program, nothing, or a
  // directory of that name with a planted one inside.
  enum class Here { kPlanted, kPlainFile, kNothing, kDirectory } here;
  bool starts;  // the probe lets the program start
};

void PrintTo(const PlantedDriver& row, std::ostream* os) { *os << row.name; }

class PlantedDrivers : public ::testing::TestWithParam<PlantedDriver> {};

// The PC answers the driver's command itself: no vegaf.com is ever run, wherever it
// stands, while the probe still wants a regular file in the current directory.
TEST_P(PlantedDrivers, NoneIsRunAndTheProbeStandsAsItWas) {
  const PlantedDriver& row = GetParam();
  Sandbox dir(false), onPath(false), marks(false);
  const std::string mark = marks.path() + "/ran";
  auto plant = [&](const std::string& at) {
    {
      std::ofstream driver(at);
      driver << "#!/bin/sh\ntouch '" << mark << "'\nsleep 30\n";
    }
    std::filesystem::permissions(at, std::filesystem::perms::owner_all);
  };
  const std::string here = dir.path() + "/vegaf.com";
  switch (row.here) {
    case PlantedDriver::Here::kPlanted:
      plant(here);
      break;
    case PlantedDriver::Here::kPlainFile:
      std::ofstream(here) << "not a program\n";
      break;
    case PlantedDriver::Here::kDirectory:
      std::filesystem::create_directory(here);
      plant(here + "/vegaf.com");
      break;
    case PlantedDriver::Here::kNothing:
      break;
  }
  if (row.onPath) plant(onPath.path() + "/vegaf.com");
  PtyOptions options{.cwd = dir.path(), .stdoutToPipe = true};
  options.env.push_back("PATH=" + onPath.path() + ":.:/usr/bin:/bin");
  PtyProcess program(options);
  termios before = program.modesAtStart();
  if (row.starts) {
    // The intro is up at once: no planted sleep held it. Its second frame brings what waited
    // for the UTF-8 answer.
    ASSERT_TRUE(program.waitFrames(2, 5s));
    VtermScreen screen;
    screen.feed(program.output());
    EXPECT_TRUE(screenMatches(screen, introScreen()));
    program.send("k\x04");  // the intro's key; end of input at the height prompt
  }
  auto status = program.wait();
  ASSERT_TRUE(status);
  ASSERT_TRUE(WIFEXITED(*status));
  EXPECT_EQ(WEXITSTATUS(*status), row.starts ? 0 : 1);
  EXPECT_EQ(program.stdoutText(),
            row.starts ? ""
                       : "VEGAF.COM not found !\ncopy VEGAF.COM to current directory , then try "
                         "again.\n");
  EXPECT_FALSE(std::filesystem::exists(mark)) << "a planted vegaf.com ran";
  EXPECT_TRUE(sameModes(before, program.modes()));
  EXPECT_EQ(program.stderrText(), "");
}

INSTANTIATE_TEST_SUITE_P(
    Startup, PlantedDrivers,
    ::testing::Values(
        PlantedDriver{"in_the_current_directory", false, PlantedDriver::Here::kPlanted, true},
        PlantedDriver{"here_and_on_the_path", true, PlantedDriver::Here::kPlanted, true},
        PlantedDriver{"on_the_path_a_plain_file_here", true, PlantedDriver::Here::kPlainFile, true},
        PlantedDriver{"on_the_path_only", true, PlantedDriver::Here::kNothing, false},
        PlantedDriver{"inside_a_directory_of_that_name", true, PlantedDriver::Here::kDirectory,
                      false}),
    [](const ::testing::TestParamInfo<PlantedDriver>& info) {
      return std::string(info.param.name);
    });

TEST(Startup, IntroScreenCellByCellThenOneKeyAfterThePause) {
  Sandbox dir;
  auto started = std::chrono::steady_clock::now();
  PtyProcess program({.cwd = dir.path()});
  termios before = program.modesAtStart();
  // The first frame holds back what needs more than ASCII until the terminal has said it
  // decodes UTF-8; the second brings it.
  ASSERT_TRUE(program.waitFrames(2));
  program.send("k");  // typed during the pause: kept, read when the pause is over

  VtermScreen screen;
  screen.feed("shell prompt$ ");  // what the terminal showed before
  screen.feed(program.output());
  EXPECT_TRUE(screen.altScreen());
  EXPECT_TRUE(screenMatches(screen, introScreen()));
  EXPECT_EQ(screen.cursorCol(), 68);
  EXPECT_EQ(screen.cursorRow(), 14);
  EXPECT_TRUE(screen.cursorVisible());

  // The next frame is the measurement cycle's brown screen: the key did not cut
  // the two-second pause short.
  std::size_t seen = program.frames();
  ASSERT_TRUE(program.waitFrames(seen + 1, 5s));
  EXPECT_GE(std::chrono::steady_clock::now() - started, 2000ms);

  program.send("\x04");  // Ctrl-D at the height prompt: end of input, leave
  auto status = program.wait();
  ASSERT_TRUE(status);
  EXPECT_TRUE(WIFEXITED(*status));
  EXPECT_EQ(WEXITSTATUS(*status), 0);
  EXPECT_TRUE(sameModes(before, program.modes())) << "the terminal's modes come back";
  EXPECT_EQ(program.stderrText(), "");

  VtermScreen after;
  after.feed("shell prompt$ ");
  std::string out = program.output();
  // The last frame before leaving: blank, light grey on black, cursor top left.
  after.feedFrames(out, [&](int) {});
  EXPECT_FALSE(after.altScreen()) << "the normal screen is back";
  EXPECT_EQ(after.rowText(1).substr(0, 14), "shell prompt$ ");
}

// The intro's key, then the end of input at the height prompt: the shortest run.
void runThroughTheIntro(PtyProcess& program) {
  ASSERT_TRUE(program.waitFrames(1));
  program.send("k");
  ASSERT_TRUE(program.waitFrames(2, 5s));
  program.send("\x04");
  ASSERT_TRUE(program.wait());
}

TEST(Startup, TheLastFrameIsBlankLightGreyWithTheCursorHome) {
  Sandbox dir;
  PtyProcess program({.cwd = dir.path()});
  runThroughTheIntro(program);
  const std::string& out = program.output();
  auto last = out.rfind(kFrameEnd);
  ASSERT_NE(last, std::string::npos);
  VtermScreen screen;
  screen.feed(out.substr(0, last + kFrameEnd.size()));
  EXPECT_TRUE(screenMatches(screen, ExpectedScreen(0x07)));
  EXPECT_EQ(screen.cursorCol(), 1);
  EXPECT_EQ(screen.cursorRow(), 1);
}

// Nothing but the set-up, the UTF-8 question and the painter reach the terminal: no chatter of the
// sound system (this machine has no sound card), no stray byte between frames.
TEST(Startup, TheTerminalGetsSetUpFramesAndRestoreOnly) {
  Sandbox dir;
  PtyProcess program({.cwd = dir.path()});
  runThroughTheIntro(program);
  EXPECT_EQ(program.stderrText(), "");
  std::string_view out = program.output();
  ASSERT_TRUE(out.starts_with(pc::kTerminalSetup));
  ASSERT_TRUE(out.ends_with(pc::kTerminalRestore));
  out.remove_prefix(pc::kTerminalSetup.size());
  ASSERT_TRUE(out.starts_with(pc::kUtf8Probe)) << "the UTF-8 question, once, before the frames";
  out.remove_prefix(pc::kUtf8Probe.size());
  out.remove_suffix(pc::kTerminalRestore.size());
  // Before it, synchronized output ended, then the terminal's own cursor colour back:
  // xterm-256color's entry lets it be set.
  const std::string restoreStart = std::string(pc::kSyncOutputOff) + "\x1b]112\x07";
  ASSERT_TRUE(out.ends_with(restoreStart));
  out.remove_suffix(restoreStart.size());
  int frames = 0;
  while (!out.empty()) {
    ASSERT_TRUE(out.starts_with("\x1b[?2026h")) << "stray bytes: " << out.substr(0, 40);
    auto end = out.find(kFrameEnd);
    ASSERT_NE(end, std::string_view::npos);
    out.remove_prefix(end + kFrameEnd.size());
    ++frames;
  }
  EXPECT_GE(frames, 3);
}

// GNU screen and tmux drop the BiDi modes: inside them the modes go once more, and their
// restore before the rest of it, through the multiplexer's pass-through to the terminal
// outside. Outside a multiplexer there is none.
TEST(Startup, InsideAMultiplexerTheBiDiModesPassThroughToTheTerminalOutside) {
  struct Case {
    const char* name;
    const char* env;  // what the multiplexer sets
    const char* term;
    std::string setUp, putBack;  // what passes through
  } cases[] = {
      {"GNU screen", "STY=1234.pts-0.host", "screen-256color", "\x1bP\x1b[8l\x1b[1 k\x1b\\",
       "\x1bP\x1b[8h\x1b[0 k\x1b\\"},
      {"tmux", "TMUX=/tmp/tmux-0/default,1234,0", "tmux-256color",
       "\x1bPtmux;\x1b\x1b[8l\x1b\x1b[1 k\x1b\\", "\x1bPtmux;\x1b\x1b[8h\x1b\x1b[0 k\x1b\\"},
      {"no multiplexer", "VARMOTIS_TEST=1", "xterm-256color", "", ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Sandbox dir;
    PtyProcess program(
        {.cwd = dir.path(), .env = {std::string("TERM=") + c.term, "LANG=C.UTF-8", c.env}});
    runThroughTheIntro(program);
    std::string_view out = program.output();
    EXPECT_TRUE(out.starts_with(std::string(pc::kTerminalSetup) + c.setUp));
    EXPECT_TRUE(out.ends_with(c.putBack + std::string(pc::kTerminalRestore)));
    EXPECT_EQ(out.find("\x1bP"),
              c.setUp.empty() ? std::string_view::npos : pc::kTerminalSetup.size());
  }
}

}  // namespace
