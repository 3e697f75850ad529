#include "pc/sound/speaker.hpp"

#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "support/captured_stderr.hpp"
#include "support/scoped_env.hpp"
#include "support/speaker_log.hpp"

namespace {

using namespace std::chrono_literals;
using pc::Clock;
using pc::Speaker;

const Clock::time_point kT0 = Clock::time_point{} + 1h;

// One call on the speaker: sound(hz) at `ms`, nosound when `off`, the end of a cue (the
// program waits for something else) when `end`; a delay's hold is the machine's and needs no
// step here.
struct Step {
  int ms;
  unsigned hz;
  bool ring = false;
  bool off = false;
  bool end = false;
};
Step off(int ms) { return {ms, 0, false, true}; }
Step end() { return {0, 0, false, false, true}; }

// Without a device every cue rings once, at its first tone, however close it comes to the
// one before; the tones inside a cue never do.
TEST(Speaker, WithoutADeviceEachCueRingsOnce) {
  struct Case {
    const char* name;
    std::vector<Step> steps;
  } cases[] = {
      {"beep", {{0, 455, true}, off(200), end()}},
      {"music",
       {{0, 1000, true}, {100, 100}, {300, 455}, {400, 1250}, {500, 200}, off(700), end()}},
      {"two beeps back to back", {{0, 455, true}, off(200), end(), {200, 455, true}, off(400)}},
      {"three typed-ahead refusals",
       {{0, 455, true}, off(200), end(), {200, 455, true}, off(400), end(), {400, 455, true}}},
      {"a tone inside a cue after a nosound", {{0, 455, true}, off(200), {250, 455}}},
      {"a tone that goes on past the cue's end", {{0, 455, true}, end(), {300, 1000}}},
      {"sound(0) is silence and starts no cue", {{0, 0}, end(), {100, 455, true}}},
      {"too low or too high to play", {{0, 18}, {10, 1193182}, end(), {100, 455, true}}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    testsupport::SpeakerLog log;
    Speaker speaker(Speaker::Output::kNone, &log);
    int rings = 0;
    for (const Step& step : c.steps) {
      SCOPED_TRACE(step.ms);
      Clock::time_point at = kT0 + std::chrono::milliseconds(step.ms);
      if (step.end) {
        speaker.endCue();
      } else if (step.off) {
        speaker.nosound(at);
      } else {
        EXPECT_EQ(speaker.sound(step.hz, at), step.ring);
        rings += step.ring;
      }
      EXPECT_FALSE(speaker.nextCheck()) << "nothing to look at without a device";
    }
    EXPECT_EQ(static_cast<int>(log.bells().size()), rings);
  }
}

TEST(Speaker, TheObserverSeesEveryCall) {
  testsupport::SpeakerLog log;
  Speaker speaker(Speaker::Output::kNone, &log);
  speaker.sound(455, kT0);
  speaker.sound(0, kT0 + 1ms);
  speaker.nosound(kT0 + 2ms);
  std::vector<pc::ToneEvent> events = log.events();
  ASSERT_EQ(events.size(), 3u);
  EXPECT_EQ(events[0].divisor, 2622);
  EXPECT_EQ(events[1].divisor, 0);
  EXPECT_EQ(events[2].at, kT0 + 2ms);
  EXPECT_EQ(log.bells(), std::vector<int>{1});
}

using testsupport::CapturedStderr;

using testsupport::ScopedEnv;

std::string sourceFile(const char* relative) {
  return std::string(VARMOTIS_SOURCE_DIR) + "/" + relative;
}

// Looks at the cue as the machine does while it waits for it: true when the bell rang.
bool watch(Speaker& speaker, std::chrono::milliseconds span) {
  bool rang = false;
  for (auto end = Clock::now() + span; Clock::now() < end;) {
    auto next = speaker.nextCheck();
    if (!next) break;
    std::this_thread::sleep_until(std::min(*next, end));
    rang = speaker.check(Clock::now()) || rang;
  }
  return rang;
}

// ALSA's null device takes every sample at once: each cue is played, none rings, however long
// it holds nothing more to play; a configuration without a device rings once for each cue, and
// neither says a word on standard error.
TEST(Speaker, ADeviceThatPlaysRingsNothingAndOneThatCannotRingsOncePerCue) {
  for (auto [config, plays] :
       {std::pair{"tests/null-alsa.conf", true}, {"tests/no-pcm-alsa.conf", false}}) {
    SCOPED_TRACE(config);
    CapturedStderr captured;
    {
      ScopedEnv env("ALSA_CONFIG_PATH", sourceFile(config));
      testsupport::SpeakerLog log;
      Speaker speaker(Speaker::Output::kDevice, &log);
      // The device's first open, made at start-up, is over before the first cue, as the
      // program's intro alone lasts two seconds; a cue still waiting for it after the start
      // limit would ring, on a machine busy enough.
      std::this_thread::sleep_for(1s);
      for (auto length : {200ms, 200ms, 700ms}) {
        Clock::time_point at = Clock::now();
        EXPECT_FALSE(speaker.sound(455, at));
        speaker.hold(at + length);
        speaker.nosound(at + length);
        speaker.endCue();
        EXPECT_EQ(watch(speaker, length + 200ms), !plays);
        EXPECT_FALSE(speaker.nextCheck());
      }
      EXPECT_EQ(log.bells().size(), plays ? 0u : 3u);
      if (plays) {
        EXPECT_EQ(log.samples(3).size(), 33600u + pc::kPeriodFrames);
      }
    }
    EXPECT_EQ(captured.text(), "");
  }
}

// Destroyed while the device is still being tried, or with a cue under way: returns, and
// quietly.
TEST(Speaker, DestroyedWhileStarting) {
  CapturedStderr captured;
  ScopedEnv env("ALSA_CONFIG_PATH", sourceFile("tests/null-alsa.conf"));
  for (int i = 0; i < 3; ++i) {
    Speaker speaker(Speaker::Output::kDevice);
    speaker.sound(1000, Clock::now());
  }
  EXPECT_EQ(captured.text(), "");
}

}  // namespace
