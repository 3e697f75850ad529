// Each family of terminals, told by what the terminal played answers or by the environment it
// sets, gets exactly the work-arounds meant for it, and every one of them is put back on each
// way out: `o`, SIGTERM, a crash.

#include <gtest/gtest.h>
#include <signal.h>
#include <sys/wait.h>

#include <cctype>
#include <string>
#include <string_view>
#include <vector>

#include "pc/terminal/terminal.hpp"
#include "pc/terminal/terminal_session.hpp"
#include "support/live_screen.hpp"
#include "support/modes.hpp"
#include "support/program_screens.hpp"
#include "support/pty_process.hpp"

namespace {

using namespace testsupport;

constexpr std::string_view kOverride = "\xe2\x80\xad";  // U+202D, as sent
constexpr std::string_view kCursorColor = "\x1b]12;";
constexpr std::string_view kCursorColorBack = "\x1b]112\x07";

struct Family {
  const char* name;
  std::string answers;           // before the cursor report
  std::vector<std::string> env;  // TERM and what the terminal sets
  std::string setUp, putBack;    // the family's own sequences
  bool override, cursorColor, mirrored;
  std::string passThrough{}, passBack{};  // inside a multiplexer: the BiDi modes
};
void PrintTo(const Family& f, std::ostream* os) { *os << f.name; }

const std::string kXtermAnswers = "\x1bP>|XTerm(379)\x1b\\\x1b[>41;379;0c";

const Family kFamilies[] = {
    {"unknown", "", {"TERM=xterm-256color"}, "", "", true, true, false},
    {"xterm", kXtermAnswers, {"TERM=xterm-256color"}, "", "", false, true, false},
    {"vte",
     "\x1b[>65;7006;1c",
     {"TERM=xterm-256color", "VTE_VERSION=7006"},
     "",
     "",
     false,
     true,
     false},
    {"konsole",
     "\x1bP>|Konsole 22.12.3\x1b\\\x1b[>1;115;0c",
     {"TERM=xterm-256color", "KONSOLE_VERSION=221203"},
     "\x1b]50;BidiRenderingEnabled=false\x07",
     "\x1b]50;BidiRenderingEnabled=true\x07",
     false,
     true,
     false},
    {"qtermwidget", "\x1b[>0;115;0c", {"TERM=xterm-256color"}, "", "", false, true, false},
    {"kitty",
     "\x1bP>|kitty(0.26.5)\x1b\\\x1b[>1;4000;26c",
     {"TERM=xterm-kitty", "KITTY_WINDOW_ID=1"},
     "",
     "",
     false,
     true,
     true},
    // Told by the environment alone: mlterm 3.9 answers no XTVERSION.
    {"mlterm",
     "",
     {"TERM=mlterm", "MLTERM=3.9.0"},
     "\x1b]5379;use_ctl=false\x07",
     "\x1b]5379;use_ctl=true\x07",
     false,
     false,
     false},
    // Its entry says it takes OSC 12, but it does not take OSC 112.
    {"terminology", "", {"TERM=xterm-256color", "TERMINOLOGY=1"}, "", "", false, false, false},
    {"alacritty",
     "\x1b[>0;1700;1c",
     {"TERM=alacritty", "ALACRITTY_WINDOW_ID=1"},
     "",
     "",
     false,
     true,
     false},
    {"rxvt", "\x1b[>85;95;0c", {"TERM=rxvt-unicode-256color"}, "", "", false, false, false},
    {"st", "", {"TERM=st-256color"}, "", "", false, false, false},
    {"foot",
     "\x1bP>|foot(1.13.1)\x1b\\\x1b[>1;11301;0c",
     {"TERM=foot"},
     "",
     "",
     false,
     true,
     false},
    {"xtermjs", "", {"TERM=xterm-256color", "TERM_PROGRAM=vscode"}, "", "", false, true, false},
    // Told by its answer alone, where it is embedded in a page of its own.
    {"xtermjs_by_its_attributes",
     "\x1b[>0;276;0c",
     {"TERM=xterm-256color"},
     "",
     "",
     false,
     true,
     false},
    {"tmux",
     "\x1bP>|tmux 3.3a\x1b\\\x1b[>84;0;0c",
     {"TERM=tmux-256color", "TMUX=/tmp/tmux-0/default,1,0"},
     "",
     "",
     true,
     true,
     false,
     "\x1bPtmux;\x1b\x1b[8l\x1b\x1b[1 k\x1b\\",
     "\x1bPtmux;\x1b\x1b[8h\x1b\x1b[0 k\x1b\\"},
    {"screen",
     "\x1b[>83;40900;0c",
     {"TERM=screen-256color", "STY=1234.pts-0.host"},
     "",
     "",
     true,
     false,
     false,
     "\x1bP\x1b[8l\x1b[1 k\x1b\\",
     "\x1bP\x1b[8h\x1b[0 k\x1b\\"},
};

std::size_t count(std::string_view in, std::string_view what) {
  std::size_t n = 0;
  for (auto at = in.find(what); at != std::string_view::npos; at = in.find(what, at + 1)) ++n;
  return n;
}

enum class Way { kExit, kSigterm, kCrash };

class Families : public ::testing::TestWithParam<Family> {};

TEST_P(Families, GetTheirWorkAroundsAndHaveThemPutBackOnEveryWayOut) {
  const Family& f = GetParam();
  for (Way way : {Way::kExit, Way::kSigterm, Way::kCrash}) {
    SCOPED_TRACE(way == Way::kExit ? "o" : way == Way::kSigterm ? "SIGTERM" : "a crash");
    Sandbox dir;
    PtyOptions options{.cwd = dir.path(), .env = f.env, .answers = f.answers};
    options.env.push_back("LANG=C.UTF-8");
    options.env.push_back("COLORTERM=truecolor");
    if (way == Way::kCrash) {
      options.binary = VARMOTIS_FAULTY_BINARY;
      options.env.push_back("ASAN_OPTIONS=allow_user_segv_handler=1");
    }
    PtyProcess program(options);
    termios before = program.modesAtStart();
    LiveScreen live(program);
    if (f.mirrored) live.useLayout(VtermScreen::Layout::kKitty);
    // The intro as this terminal shows it, every cell as expected.
    ASSERT_TRUE(live.waitFor(atIntro)) << live.screen().text();
    if (way != Way::kCrash) {
      program.send("k");
      ASSERT_TRUE(live.waitFor(waitingAtHeightPrompt));
    }
    if (way == Way::kExit) program.send("1.8 70\ro");
    if (way == Way::kSigterm) program.signal(SIGTERM);
    auto status = program.wait();
    ASSERT_TRUE(status) << "the program did not end";
    if (way == Way::kExit) {
      EXPECT_TRUE(WIFEXITED(*status) && WEXITSTATUS(*status) == 0) << std::hex << *status;
    } else {
      EXPECT_TRUE(WIFSIGNALED(*status) &&
                  WTERMSIG(*status) == (way == Way::kSigterm ? SIGTERM : SIGSEGV))
          << std::hex << *status;
    }

    std::string_view out = program.output();
    EXPECT_TRUE(out.starts_with(std::string(pc::kTerminalSetup) + f.passThrough +
                                std::string(pc::kUtf8Probe)));
    // Its own sequences once each: set up after its answers, put back on the way out.
    if (!f.setUp.empty()) {
      EXPECT_EQ(count(out, f.setUp), 1u);
    }
    if (!f.putBack.empty()) {
      EXPECT_EQ(count(out, f.putBack), 1u);
    }
    EXPECT_EQ(count(out, kOverride) > 0, f.override);
    EXPECT_EQ(count(out, kCursorColor) > 0, f.cursorColor);
    // Right after synchronized output ends: the family's restore, the cursor's colour, the
    // BiDi modes outside the multiplexer; then the rest.
    std::string putBack = std::string(pc::kSyncOutputOff) + f.putBack +
                          std::string(f.cursorColor ? kCursorColorBack : "") + f.passBack +
                          std::string(pc::kTerminalRestore);
    EXPECT_TRUE(out.ends_with(putBack)) << testing::PrintToString(out.substr(out.size() - 120));
    EXPECT_TRUE(sameModes(before, program.modes()));
  }
}

INSTANTIATE_TEST_SUITE_P(Terminal, Families, ::testing::ValuesIn(kFamilies),
                         [](const ::testing::TestParamInfo<Family>& info) {
                           return std::string(info.param.name);
                         });

// A terminal whose own TERM's entry says fewer colours than it takes gets them once it is known,
// the screen painted again in them (mlterm's and xterm's own entries have 8, which show brown as
// yellow); never fewer than the entry and COLORTERM say.
struct Colours {
  const char* name;
  std::string answers;
  std::vector<std::string> env;
  int blue;  // the palette index the intro's blue box is painted in; -1: 24-bit
};
void PrintTo(const Colours& c, std::ostream* os) { *os << c.name; }

class FamilyColours : public ::testing::TestWithParam<Colours> {};

TEST_P(FamilyColours, AreThoseTheTerminalTakes) {
  const Colours& c = GetParam();
  Sandbox dir;
  PtyOptions options{.cwd = dir.path(), .env = c.env, .answers = c.answers};
  options.env.push_back("LANG=C.UTF-8");
  PtyProcess program(options);
  LiveScreen live(program);
  ASSERT_TRUE(live.waitFor(atIntro));
  // Inside the box, on its first row of text.
  EXPECT_EQ(live.screen().bgIndex(40, 11), c.blue);
  EXPECT_EQ(live.screen().bg(40, 11), (Rgb{0, 0, c.blue == 19 ? 0xAF : 0xAA}));
  program.send("k");
  ASSERT_TRUE(live.waitFor(waitingAtHeightPrompt));
  program.send("\x04");
  ASSERT_TRUE(program.wait());
}

INSTANTIATE_TEST_SUITE_P(
    Terminal, FamilyColours,
    ::testing::Values(Colours{"mlterm", "", {"TERM=mlterm", "MLTERM=3.9.0"}, -1},
                      Colours{"xterm", kXtermAnswers, {"TERM=xterm"}, 19},
                      Colours{"xterm_by_its_attributes", "\x1b[>41;379;0c", {"TERM=xterm"}, 19},
                      Colours{"xterm_with_24_bits",
                              kXtermAnswers,
                              {"TERM=xterm-256color", "COLORTERM=truecolor"},
                              -1}),
    [](const ::testing::TestParamInfo<Colours>& info) { return std::string(info.param.name); });

// Ctrl-Z puts the family's settings back while the program is stopped, and fg sets them again.
TEST(Families, AStopPutsTheirSettingsBackAndFgSetsThemAgain) {
  Sandbox dir;
  PtyProcess program({.cwd = dir.path(),
                      .env = {"TERM=mlterm", "MLTERM=3.9.0", "LANG=C.UTF-8"},
                      .jobControl = true});
  LiveScreen live(program);
  ASSERT_TRUE(live.waitFor(atIntro));
  program.send("k");
  ASSERT_TRUE(live.waitFor(waitingAtHeightPrompt));
  std::size_t before = program.output().size();
  program.send("\x1a");
  program.readUntil(
      [&](const std::string& out) { return out.find(pc::kTerminalRestore, before) != out.npos; });
  std::string stopped = program.output().substr(before);
  EXPECT_NE(stopped.find("\x1b]5379;use_ctl=true\x07"), std::string::npos);
  before = program.output().size();
  program.fg();
  ASSERT_TRUE(program.readUntil(
      [&](const std::string& out) { return out.find(kFrameEnd, before) != out.npos; }));
  EXPECT_NE(program.output().find(std::string(pc::kTerminalSetup) + "\x1b]5379;use_ctl=false\x07",
                                  before),
            std::string::npos);
  program.send("\x04");
  ASSERT_TRUE(program.wait());
}

}  // namespace
