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

#if defined(__SANITIZE_ADDRESS__)
constexpr bool kSanitized = true;  // a sanitized program takes more memory of its own
#else
constexpr bool kSanitized = false;
#endif

// The program's peak memory through a round, its cues ringing, after `env`, with the weight's
// prompt shown at `shown` and its third bell at `rung`; the program left at the choice.
struct Round {
  long peakKb = 0;
  std::chrono::steady_clock::time_point shown, rung;
};
Round runRound(PtyProcess& program, LiveScreen& live) {
  Round round;
  program.send("k");
  if (!live.waitFor(waitingAtHeightPrompt)) return round;
  program.send("1.80\r70\r");
  if (!live.waitFor(atWeightPrompt)) return round;
  round.shown = std::chrono::steady_clock::now();
  if (!live.waitFor([](const VtermScreen& s) { return s.bells() >= 3; }, 2s)) return round;
  round.rung = std::chrono::steady_clock::now();
  if (!live.waitFor(atResult)) return round;
  std::this_thread::sleep_for(300ms);
  live.update();
  round.peakKb = program.peakMemoryKb();
  return round;
}

// The same round without any sound device: the memory of no sound.
long noSoundKb() {
  static const long kb = [] {
    Sandbox dir;
    PtyOptions options{.cwd = dir.path()};
    options.env.push_back("ALSA_CONFIG_PATH=" + sourceFile("tests/no-pcm-alsa.conf"));
    PtyProcess program(options);
    LiveScreen live(program);
    if (!program.waitFrames(1)) return 0L;
    long peak = runRound(program, live).peakKb;
    program.send("o");
    program.wait(5s);
    return peak;
  }();
  return kb;
}

class SoundSetUp : public ::testing::TestWithParam<SetUp> {};

TEST_P(SoundSetUp, CannotHurtTheTerminal) {
  const long baselineKb = noSoundKb();
  ASSERT_GT(baselineKb, 0) << "no round without sound to compare with";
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
  Round round = runRound(program, live);
  ASSERT_GT(round.peakKb, 0) << "the round did not complete";
  // Given up for the rest of the run, the device is not waited for: the bell rings at each cue's
  // start, the music's as the weight prompt is shown (the music begins as the prompt's
  // beep ends).
  EXPECT_LT(round.rung - round.shown, 30ms) << "the music's bell waited for the device";
  EXPECT_EQ(live.bells(), 3) << "the banner's beep, the weight's and the music";
  // Nothing of ALSA's set-up loaded: the memory of no sound.
  EXPECT_LE(round.peakKb, baselineKb + 1024) << baselineKb << " KiB without sound";
  if (!kSanitized) {
    EXPECT_LE(round.peakKb, 10 * 1024);
  }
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
