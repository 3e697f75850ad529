// The command line of the real program on a pseudo-terminal: --help and --version answer
// as a Unix program's do, without a screen; any other argument is left unread.

#include <gtest/gtest.h>
#include <sys/wait.h>

#include <cstdlib>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "screen/usage.hpp"
#include "support/live_screen.hpp"
#include "support/modes.hpp"
#include "support/program_screens.hpp"
#include "support/pty_process.hpp"

namespace {

using namespace testsupport;

// What the terminal shows for `text`: each newline as the pty's output processing sends it.
std::string onTheTerminal(std::string text) {
  for (auto at = text.find('\n'); at != std::string::npos; at = text.find('\n', at + 2))
    text.replace(at, 1, "\r\n");
  return text;
}

struct Answer {
  const char* option;
  const char* text;
  bool withDriver;  // the answer does not need the driver
};
void PrintTo(const Answer& a, std::ostream* os) { *os << a.option; }

class Options : public ::testing::TestWithParam<Answer> {};

// Printed on the terminal, status 0, and the terminal's modes and its file's flags as they
// were: no set-up, no screen, no restore.
TEST_P(Options, AnswerWithoutTouchingTheTerminal) {
  const Answer& a = GetParam();
  Sandbox dir(a.withDriver);
  PtyProcess program({.cwd = dir.path(), .args = {a.option}});
  auto status = program.wait();
  ASSERT_TRUE(status && WIFEXITED(*status));
  EXPECT_EQ(WEXITSTATUS(*status), 0);
  EXPECT_EQ(program.output(), onTheTerminal(a.text));
  EXPECT_EQ(program.stderrText(), "");
  EXPECT_TRUE(sameModes(program.modesAtStart(), program.modes()));
  EXPECT_EQ(program.sharedFileFlags(), program.sharedFileFlagsAtStart());
}

INSTANTIATE_TEST_SUITE_P(CommandLine, Options,
                         ::testing::Values(Answer{"--help", varmotis::kUsage, true},
                                           Answer{"--version", varmotis::kVersionLine, true},
                                           Answer{"--help", varmotis::kUsage, false},
                                           Answer{"--version", varmotis::kVersionLine, false}),
                         [](const ::testing::TestParamInfo<Answer>& info) {
                           return std::string(info.param.option + 2) +
                                  (info.param.withDriver ? "" : "_without_driver");
                         });

// The usage says what the program is, its keys, where it looks for its driver and where the
// manual is.
TEST(CommandLine, TheUsageNamesTheKeysTheDriverAndTheManual) {
  const std::string usage = varmotis::kUsage;
  for (const char* said : {"Usage: varmotis", "body weight", "Enter", "Ctrl-C", "h\n", "o leaves",
                           "vegaf.com", "current\ndirectory", "man varmotis"})
    EXPECT_NE(usage.find(said), std::string::npos) << said;
  std::istringstream lines(usage);
  for (std::string line; std::getline(lines, line);) EXPECT_LE(line.size(), 79u) << line;
}

// An answer that cannot be written is a failure, said as one.
TEST(CommandLine, AnAnswerThatCannotBeWrittenEndsWithStatusOne) {
  Sandbox dir;
  for (const char* option : {"--help", "--version"}) {
    const std::string err = dir.path() + "/err";
    const std::string command =
        std::string(VARMOTIS_BINARY) + " " + option + " >/dev/full 2>" + err;
    int status = std::system(command.c_str());
    ASSERT_TRUE(WIFEXITED(status));
    EXPECT_EQ(WEXITSTATUS(status), 1) << option;
    std::ifstream said(err);
    std::string line;
    std::getline(said, line);
    EXPECT_EQ(line, "varmotis: write error: No space left on device") << option;
  }
}

struct Arguments {
  const char* name;
  std::vector<std::string> args;
};
void PrintTo(const Arguments& a, std::ostream* os) { *os << a.name; }

class Unread : public ::testing::TestWithParam<Arguments> {};

// The program starts as it does without arguments: the intro, on the alternate screen.
TEST_P(Unread, ArgumentsLeaveTheProgramToRun) {
  Sandbox dir;
  PtyProcess program({.cwd = dir.path(), .args = GetParam().args});
  LiveScreen live(program);
  EXPECT_TRUE(live.waitFor(atIntro));
  EXPECT_FALSE(program.wait(0ms)) << "the program ended";
}

INSTANTIATE_TEST_SUITE_P(CommandLine, Unread,
                         ::testing::Values(Arguments{"a_height", {"1.80"}},
                                           Arguments{"short_h", {"-h"}},
                                           Arguments{"a_longer_word", {"--helpful"}},
                                           Arguments{"upper_case", {"--HELP"}},
                                           Arguments{"after_the_end_of_options", {"--", "--help"}},
                                           Arguments{"second", {"-v", "--version"}}),
                         [](const ::testing::TestParamInfo<Arguments>& info) {
                           return std::string(info.param.name);
                         });

}  // namespace
