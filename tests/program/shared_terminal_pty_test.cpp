// Without a controlling terminal (su - user -c, setsid) but with standard input and output
// on one terminal, that terminal is the program's: drawn on, read from, set up and
// restored as /dev/tty would be.

#include <fcntl.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/wait.h>

#include "flow/cycle_texts.hpp"
#include "flow/intro_texts.hpp"
#include "pc/terminal/terminal.hpp"
#include "support/expected_screen.hpp"
#include "support/live_screen.hpp"
#include "support/modes.hpp"
#include "support/program_screens.hpp"
#include "support/pty_process.hpp"

namespace {

using namespace testsupport;

struct Ending {
  const char* name;
  const char* keys;  // typed at the result
  int signal;        // sent at the result instead, 0 for none; SIGSEGV as a crash
  int endsBy;        // the signal that ends the program, 0 for its exit with status 0
};
void PrintTo(const Ending& e, std::ostream* os) { *os << e.name; }

class SharedTerminal : public ::testing::TestWithParam<Ending> {};

TEST_P(SharedTerminal, IsDrawnOnReadAndRestored) {
  const Ending& e = GetParam();
  Sandbox dir;
  PtyProcess program({.cwd = dir.path(), .controllingTty = false});
  const termios before = program.modesAtStart();
  const int flagsBefore = program.sharedFileFlagsAtStart();
  LiveScreen live(program);

  ASSERT_TRUE(program.waitFrames(1));
  ExpectedScreen intro(0x07);
  intro.box(12, 9, 68, 16, kDoubleFrame, 0x1F).shadow(12, 9, 68, 16);
  intro.text(13, 11, varmotis::kIntroLine1, 0x1F).text(13, 12, varmotis::kIntroLine2, 0x1F);
  intro.text(13, 13, varmotis::kIntroLine3, 0x1F).text(13, 14, varmotis::kIntroLine4, 0x1F);
  live.update();
  EXPECT_TRUE(live.screen().altScreen());
  EXPECT_TRUE(screenMatches(live.screen(), intro));
  EXPECT_FALSE(sameModes(before, program.modes())) << "raw input while the program runs";

  // A round, typed on that terminal and echoed there.
  program.send("k");
  ASSERT_TRUE(live.waitFor(waitingAtHeightPrompt));
  program.send("1.80\r");
  ASSERT_TRUE(live.waitFor(atWeightPrompt));
  program.send("70\r");
  ASSERT_TRUE(live.waitFor(atResult));
  EXPECT_TRUE(showsBytes(live.screen(), 6, 4, varmotis::kBanner));

  if (e.signal != 0) {
    program.signal(e.signal);
  } else {
    program.send(e.keys);
  }
  auto status = program.wait();
  ASSERT_TRUE(status) << "the program did not end";
  if (e.endsBy != 0) {
    ASSERT_TRUE(WIFSIGNALED(*status)) << std::hex << *status;
    EXPECT_EQ(WTERMSIG(*status), e.endsBy);
  } else {
    ASSERT_TRUE(WIFEXITED(*status));
    EXPECT_EQ(WEXITSTATUS(*status), 0);
  }
  EXPECT_TRUE(sameModes(before, program.modes()));
  // The open file is shared with the shell that started the program: not left non-blocking.
  EXPECT_EQ(program.sharedFileFlags(), flagsBefore);
  EXPECT_EQ(flagsBefore & O_NONBLOCK, 0);
  EXPECT_TRUE(std::string_view(program.output()).ends_with(pc::kTerminalRestore));
  VtermScreen screen;
  screen.feed(program.output());
  EXPECT_FALSE(screen.altScreen());
  EXPECT_EQ(program.stderrText(), "");
}

// No process group of the terminal's gets its signal keys: the program reads them and acts
// on Ctrl-C and Ctrl-\ itself; Ctrl-Z, with no shell there to continue a stop, does nothing.
INSTANTIATE_TEST_SUITE_P(WithoutControllingTerminal, SharedTerminal,
                         ::testing::Values(Ending{"exit_on_o", "o", 0, 0},
                                           Ending{"ctrl_z_does_nothing", "\x1ao", 0, 0},
                                           Ending{"ctrl_c", "\x03", 0, SIGINT},
                                           Ending{"ctrl_backslash", "\x1c", 0, SIGQUIT},
                                           Ending{"sigterm", "", SIGTERM, SIGTERM},
                                           Ending{"fault", "", SIGSEGV, SIGSEGV}),
                         [](const ::testing::TestParamInfo<Ending>& info) {
                           return std::string(info.param.name);
                         });

// Standard input on the terminal but standard output elsewhere: no terminal is taken, the
// screen stays in memory and nothing reaches the pty.
TEST(SharedTerminal, NotTakenWhenStandardOutputIsElsewhere) {
  Sandbox dir;
  PtyProcess program({.cwd = dir.path(), .stdoutToPipe = true, .controllingTty = false});
  const termios before = program.modesAtStart();
  program.send("k1.80\n70\no\n");  // the pty hands on whole lines: it is left as it was
  auto status = program.wait();
  ASSERT_TRUE(status);
  ASSERT_TRUE(WIFEXITED(*status));
  EXPECT_EQ(WEXITSTATUS(*status), 0);
  EXPECT_EQ(program.stdoutText(), "");
  EXPECT_TRUE(sameModes(before, program.modes()));
}

}  // namespace
