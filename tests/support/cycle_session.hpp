#pragma once

// The real program on a pseudo-terminal, in a directory of its own, read by a live terminal
// screen: the measurement cycle's tests drive it from the intro to the choice.

#include <gtest/gtest.h>
#include <sys/wait.h>

#include <initializer_list>
#include <string_view>
#include <thread>

#include "support/expected_screen.hpp"
#include "support/live_screen.hpp"
#include "support/program_screens.hpp"
#include "support/pty_process.hpp"

namespace testsupport {

struct CycleSession {
  Sandbox dir;
  PtyProcess program{{.cwd = dir.path()}};
  LiveScreen live{program};

  // Ends the intro with `introKey` and waits at the height prompt, nothing typed yet.
  void toHeightPrompt(std::string_view introKey = "k") {
    ASSERT_TRUE(program.waitFrames(1));
    program.send(introKey);
    ASSERT_TRUE(live.waitFor(waitingAtHeightPrompt));
  }
  void type(std::string_view keys) { program.send(keys); }
  // Lets the last cue's bell arrive: each cue that cannot be played rings the bell once.
  int bellsSoFar() {
    std::this_thread::sleep_for(400ms);
    live.update();
    return live.bells();
  }
  // At the result, each of `keys` typed 100 ms apart: none leaves and none starts a round.
  void expectTheChoiceIgnores(std::initializer_list<std::string_view> keys,
                              const ExpectedScreen& result) {
    for (std::string_view key : keys) {
      program.send(key);
      std::this_thread::sleep_for(100ms);
    }
    std::this_thread::sleep_for(300ms);
    live.update();
    EXPECT_FALSE(program.wait(0ms)) << "a key that chooses nothing left";
    EXPECT_TRUE(screenMatches(live.screen(), result))
        << "a key that chooses nothing started a round";
  }
  int exitStatus() {
    auto status = program.wait();
    return status && WIFEXITED(*status) ? WEXITSTATUS(*status) : -1;
  }
};

}  // namespace testsupport
