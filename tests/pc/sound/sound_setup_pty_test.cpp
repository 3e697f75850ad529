// ALSA's set-up is the user's (its configuration, the hooks and plugins it loads, the sound
// servers' libraries they bring), and no failure of it may hurt the terminal: the real program
// on a pseudo-terminal with a libpulse the dynamic loader rejects, and with a configuration that
// never ends or never comes. Each round completes with the bell standing in for every cue, in
// little memory, and the terminal is given back as it was found.

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/wait.h>

#include <chrono>
#include <filesystem>
#include <string>
#include <thread>

#include "pc/terminal/terminal.hpp"
#include "support/live_screen.hpp"
#include "support/modes.hpp"
#include "support/program_screens.hpp"
#include "support/pty_process.hpp"
#include "support/vterm_screen.hpp"

namespace {

using namespace testsupport;

std::string sourceFile(const char* relative) {
  return std::string(VARMOTIS_SOURCE_DIR) + "/" + relative;
}

struct SetUp {
  const char* name;
  std::vector<std::string> env;
};
void PrintTo(const SetUp& s, std::ostream* os) { *os << s.name; }

class SoundSetUp : public ::testing::TestWithParam<SetUp> {};

TEST_P(SoundSetUp, CannotHurtTheTerminal) {
  Sandbox dir;
  PtyOptions options{.cwd = dir.path()};
  for (std::string e : GetParam().env) {
    // A FIFO no one ever writes, in the test's own directory.
    if (std::size_t at = e.find("<fifo>"); at != std::string::npos) {
      std::string fifo = dir.path() + "/alsa.conf";
      ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
      e.replace(at, 6, fifo);
    }
    options.env.push_back(e);
  }
  PtyProcess program(options);
  LiveScreen live(program);
  ASSERT_TRUE(program.waitFrames(1));
  program.send("k");
  ASSERT_TRUE(live.waitFor(waitingAtHeightPrompt));
  // Given up for the rest of the run, the device is not waited for: the bell rings at each cue's
  // start, the music's as the weight prompt is shown (the music begins as the prompt's
  // beep ends).
  program.send("1.80\r70\r");
  ASSERT_TRUE(live.waitFor(atWeightPrompt));
  auto shown = std::chrono::steady_clock::now();
  ASSERT_TRUE(live.waitFor([](const VtermScreen& s) { return s.bells() >= 3; }, 2s));
  auto rung = std::chrono::steady_clock::now();
  EXPECT_LT(rung - shown, 30ms) << "the music's bell waited for the device";
  ASSERT_TRUE(live.waitFor(atResult));
  std::this_thread::sleep_for(300ms);
  live.update();
  EXPECT_EQ(live.bells(), 3) << "the banner's beep, the weight's and the music";
  EXPECT_LE(program.peakMemoryKb(), 10 * 1024);
  program.send("o");
  auto status = program.wait(5s);
  ASSERT_TRUE(status && WIFEXITED(*status));
  EXPECT_EQ(WEXITSTATUS(*status), 0);
  program.readRest();
  EXPECT_TRUE(sameModes(program.modesAtStart(), program.modes())) << "the terminal's modes";
  VtermScreen screen;
  screen.feed(program.output());
  EXPECT_FALSE(screen.altScreen()) << "left on the alternate screen";
  EXPECT_TRUE(blankInDefaultColours(screen)) << "the normal screen:\n" << screen.text();
  EXPECT_TRUE(std::string_view(program.output()).ends_with(pc::kTerminalRestore));
  EXPECT_EQ(program.stderrText(), "") << "the dynamic loader or a library spoke";
}

const SetUp kSetUps[] = {
    // ALSA's device the pulse plugin, whose libpulse the dynamic loader rejects.
    {"rejected_libpulse",
     {"LD_LIBRARY_PATH=" VARMOTIS_UNVERSIONED_PULSE_DIR,
      "ALSA_CONFIG_PATH=" + sourceFile("tests/pulse-alsa.conf"),
      "PULSE_SERVER=unix:/nonexistent/native"}},
    // A configuration that never ends: it would spin a core and grow without bound.
    {"endless_configuration", {"ALSA_CONFIG_PATH=/dev/zero"}},
    // One that never comes.
    {"configuration_never_written", {"ALSA_CONFIG_PATH=<fifo>"}},
};

INSTANTIATE_TEST_SUITE_P(Configurations, SoundSetUp, ::testing::ValuesIn(kSetUps),
                         [](const ::testing::TestParamInfo<SetUp>& info) {
                           return std::string(info.param.name);
                         });

}  // namespace
