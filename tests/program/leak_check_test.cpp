// The leak check tells the sound libraries' leaks apart from ours: the program, with every
// sound plugin the machine has, ends clean; the same program with a leak of its own fails.
// Only a sanitized build has a leak check.

#include <gtest/gtest.h>
#include <sys/wait.h>

#include "support/live_screen.hpp"
#include "support/program_screens.hpp"
#include "support/pty_process.hpp"

namespace {

using namespace testsupport;

#ifdef VARMOTIS_LEAKY_BINARY
struct Outcome {
  int status;
  std::string stderrText;
};

// A round at the prompt, then o; the sound device has been opened and used by then.
Outcome runOnce(const std::string& binary) {
  Sandbox dir;
  PtyProcess program({.cwd = dir.path(), .binary = binary});
  LiveScreen live(program);
  EXPECT_TRUE(program.waitFrames(1));
  program.send("k");
  EXPECT_TRUE(live.waitFor(waitingAtHeightPrompt));
  program.send("1.8 70\ro");
  auto status = program.wait();
  EXPECT_TRUE(status) << "the program did not end";
  return {status.value_or(-1), program.stderrText()};
}
#endif

TEST(LeakCheck, TheSoundLibrariesAreNotOursAndOurLeakStillFails) {
#ifndef VARMOTIS_LEAKY_BINARY
  GTEST_SKIP() << "not a sanitized build: there is no leak check";
#else
  Outcome clean = runOnce(VARMOTIS_BINARY);
  ASSERT_TRUE(WIFEXITED(clean.status));
  EXPECT_EQ(WEXITSTATUS(clean.status), 0);
  EXPECT_EQ(clean.stderrText, "");

  Outcome leaky = runOnce(VARMOTIS_LEAKY_BINARY);
  ASSERT_TRUE(WIFEXITED(leaky.status));
  EXPECT_NE(WEXITSTATUS(leaky.status), 0);
  EXPECT_NE(leaky.stderrText.find("ERROR: LeakSanitizer: detected memory leaks"),
            std::string::npos);
  EXPECT_NE(leaky.stderrText.find("leak_at_start.cpp"), std::string::npos) << leaky.stderrText;
#endif
}

}  // namespace
