// Standard input of every kind, and no terminal at all: each ends cleanly or works.

#include <gtest/gtest.h>
#include <sys/wait.h>

#include <chrono>

#include "flow/cycle_texts.hpp"
#include "support/live_screen.hpp"
#include "support/program_screens.hpp"
#include "support/pty_process.hpp"

namespace {

using namespace testsupport;
using Stdin = PtyOptions::Stdin;

// Gives the exit status only when wait() returned a status and the process exited by itself. No
// status, or death by a signal, gives -1, so a check against 0 fails for a crash too.
int exitCode(PtyProcess& program) {
  auto status = program.wait();
  return status && WIFEXITED(*status) ? WEXITSTATUS(*status) : -1;
}

struct Source {
  const char* name;
  Stdin kind;
  const char* data;
  // True when the data holds both numbers: "1.80 70" reaches the result, while "1.80\n" ends at
  // the weight.
  bool reachesResult;
};
// GoogleTest finds this overload by argument-dependent lookup and prints the case's name instead
// of the struct's raw bytes.
void PrintTo(const Source& s, std::ostream* os) { *os << s.name; }

class StandardInput : public ::testing::TestWithParam<Source> {};

TEST_P(StandardInput, GivesNumbersOrACleanEnd) {
  const Source& src = GetParam();
  // Declared before the program that runs in it, so it is destroyed after it.
  Sandbox dir;
  PtyProcess program({.cwd = dir.path(), .stdinKind = src.kind, .stdinData = src.data});
  LiveScreen live(program);
  ASSERT_TRUE(program.waitFrames(1));
  program.send("k");  // the keys still come from the terminal
  if (src.reachesResult) {
    ASSERT_TRUE(live.waitFor(atResult, 8s));
    // Only a run that reached the result needs a key to leave; the other sources must end the
    // program by running out.
    program.send("o");
  }
  EXPECT_EQ(exitCode(program), 0);
  // Takes in what was written up to the exit, so the check below sees the final screen state.
  live.update();
  EXPECT_EQ(live.screen().altScreen(), false);
}

INSTANTIATE_TEST_SUITE_P(
    Input, StandardInput,
    ::testing::Values(Source{"dev_null", Stdin::kDevNull, "", false},
                      Source{"closed", Stdin::kClosed, "", false},
                      Source{"empty_pipe", Stdin::kPipe, "", false},
                      Source{"pipe", Stdin::kPipe, "1.80 70\n", true},
                      Source{"pipe_ending_at_the_weight", Stdin::kPipe, "1.80\n", false},
                      Source{"file", Stdin::kFile, "1.80\n70\n", true},
                      Source{"file_without_final_newline", Stdin::kFile, "1.80 70", true}),
    [](const ::testing::TestParamInfo<Source>& info) { return std::string(info.param.name); });

TEST(Input, AtTheChoiceKeysFromAPipeWithoutTerminalRunOutCleanly) {
  Sandbox dir;
  // No controlling terminal: keys come from standard input too, byte by byte.
  auto start = std::chrono::steady_clock::now();
  // The k answers the intro, 1.80 and 70 the two prompts, and HxO is left for the choice before
  // the pipe ends.
  PtyProcess program({.cwd = dir.path(),
                      .stdinKind = Stdin::kPipe,
                      .stdinData = "k1.80 70\nHxO",
                      .stdoutToPipe = true,
                      .controllingTty = false});
  // Waits for the exit, so the time measured below spans the whole run; an early end could also
  // return 0.
  EXPECT_EQ(exitCode(program), 0);
  // The intro's pause, the slide, two beeps and the cue ran: the result was reached.
  EXPECT_GE(std::chrono::steady_clock::now() - start, 4500ms);
  EXPECT_EQ(program.output(), "") << "nothing goes to a terminal that is not ours";
  EXPECT_EQ(program.stdoutText(), "");
  EXPECT_EQ(program.stderrText(), "");
}

TEST(Input, WithoutTerminalOAtTheChoiceLeaves) {
  Sandbox dir;
  PtyProcess program({.cwd = dir.path(),
                      .stdinKind = Stdin::kPipe,
                      .stdinData = "k1.80 70\no",
                      .controllingTty = false});
  EXPECT_EQ(exitCode(program), 0);
  EXPECT_EQ(program.output(), "");
}

TEST(Input, WithoutTerminalOrInputTheProgramEndsAfterTheIntro) {
  Sandbox dir;
  PtyProcess program({.cwd = dir.path(), .stdinKind = Stdin::kDevNull, .controllingTty = false});
  EXPECT_EQ(exitCode(program), 0);
  EXPECT_EQ(program.output(), "");
}

// The terminal closes under a program that ignores SIGHUP: reads and writes fail
// with EIO, and that ends the program as the end of input does.
TEST(Input, AHangUpEndsTheProgramCleanlyAtAPrompt) {
  Sandbox dir;
  // By default SIGHUP would kill the process, and exitCode would give -1 instead of 0.
  PtyProcess program({.cwd = dir.path(), .ignoreSighup = true});
  LiveScreen live(program);
  ASSERT_TRUE(program.waitFrames(1));
  program.send("k");
  // Without this wait the hang-up could land before the prompt is up.
  ASSERT_TRUE(live.waitFor(atHeightPrompt));
  program.hangUp();
  EXPECT_EQ(exitCode(program), 0);
}

TEST(Input, AHangUpEndsTheProgramCleanlyAtTheChoice) {
  Sandbox dir;
  PtyProcess program({.cwd = dir.path(), .ignoreSighup = true});
  LiveScreen live(program);
  ASSERT_TRUE(program.waitFrames(1));
  // One line answers both prompts, the space parting height from weight.
  program.send("k1.8 70\r");
  ASSERT_TRUE(live.waitFor(atResult, 8s));
  program.hangUp();
  EXPECT_EQ(exitCode(program), 0);
}

TEST(Input, AHangUpDuringThePauseEndsTheProgramCleanly) {
  Sandbox dir;
  PtyProcess program({.cwd = dir.path(), .ignoreSighup = true});
  // No k follows the first frame, so the hang-up comes while the intro still waits.
  ASSERT_TRUE(program.waitFrames(1));
  program.hangUp();
  EXPECT_EQ(exitCode(program), 0);
}

}  // namespace
