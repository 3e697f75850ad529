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
#include "support/recording_device.hpp"
#include "support/scoped_env.hpp"
#include "support/virtual_time.hpp"

namespace {

using namespace std::chrono_literals;
using pc::Clock;
using pc::Speaker;

const pc::MachineTime kT0 = pc::MachineTime{} + 1h;

// One call on the speaker: sound(hz) at `ms`, nosound when `off`, the end of a cue (the
// program waits for something else) when `end`, the screen used with `drawn`; a delay's hold
// is the machine's and needs no step here. `ring`: a cue starts there, and rings then.
struct Step {
  int ms;
  unsigned hz;
  bool ring = false;
  bool off = false;
  bool end = false;
  bool drawn = false;
};
Step off(int ms) { return {ms, 0, false, true}; }
Step end() { return {0, 0, false, false, true}; }
Step drawn() { return {0, 0, false, false, false, true}; }

// Without a device every cue rings once, at its start (its first tone), however close it
// follows the one before, and not before; the tones inside a cue never do.
TEST(Speaker, WithoutADeviceEachCueRingsOnceAtItsStart) {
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
      {"a beep, the prompt drawn, the music at once",
       {{0, 455, true}, off(200), drawn(), {200, 1000, true}, off(300), {300, 100}, off(500)}},
      {"refusals with nothing changed on the screen but drawn again",
       {{0, 455, true}, off(200), drawn(), {200, 455, true}, off(400), drawn(), {400, 455, true}}},
      {"a tone inside a cue after a nosound", {{0, 455, true}, off(200), {250, 455}}},
      {"drawn while the tone sounds", {{0, 455, true}, drawn(), {100, 1000}, off(200)}},
      {"a tone that goes on past the cue's end", {{0, 455, true}, end(), {300, 1000}}},
      {"sound(0) is silence and starts no cue", {{0, 0}, end(), {100, 455, true}}},
      {"too low or too high to play", {{0, 18}, {10, 1193182}, end(), {100, 455, true}}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    testsupport::VirtualTime time;
    pc::CueClock clock(time.source());
    Speaker speaker(Speaker::Output::kNone, clock);
    // The program runs ahead of the clock through all of it, as it does through cues.
    std::vector<int> rings;
    for (const Step& step : c.steps) {
      pc::MachineTime at = kT0 + 100ms + std::chrono::milliseconds(step.ms);
      if (step.end) {
        speaker.endCue();
      } else if (step.off) {
        speaker.nosound(at);
      } else if (step.drawn) {
        speaker.separate();
      } else {
        speaker.sound(step.hz, at);
        if (step.ring) rings.push_back(step.ms);
      }
    }
    EXPECT_EQ(speaker.wakeFd(), -1) << "nothing to wait for without a device";
    // The clock catches up: each bell at its own cue's start.
    for (int ring : rings) {
      SCOPED_TRACE(ring);
      auto due = speaker.nextCheck();
      ASSERT_TRUE(due);
      EXPECT_EQ(*due, kT0 + 100ms + std::chrono::milliseconds(ring));
      time.sleepToward(clock.realAt(*due - 1ms));
      EXPECT_EQ(speaker.check(), 0) << "a bell before its cue";
      time.sleepToward(clock.realAt(*due));
      EXPECT_EQ(speaker.check(), 1);
    }
    EXPECT_FALSE(speaker.nextCheck()) << "more bells than cues";
  }
}

using testsupport::CapturedStderr;

using testsupport::ScopedEnv;

std::string sourceFile(const char* relative) {
  return std::string(VARMOTIS_SOURCE_DIR) + "/" + relative;
}

// Looks at the cue as the machine does while it waits for it: true when the bell rang.
bool watch(Speaker& speaker, const pc::CueClock& clock, std::chrono::milliseconds span) {
  bool rang = false;
  for (auto end = Clock::now() + span; Clock::now() < end;) {
    auto next = speaker.nextCheck();
    if (!next) break;
    std::this_thread::sleep_until(std::min(clock.realAt(*next), end));
    rang = speaker.check() > 0 || rang;
  }
  return rang;
}

// The speaker plays what it is given, to the sample: sound(0) turns it off as nosound does, and
// a tone with no delay holding it ends at the next event.
TEST(Speaker, SoundZeroTurnsTheSpeakerOff) {
  testsupport::RecordingDevice device;
  ScopedEnv env("ALSA_CONFIG_PATH", device.config());
  {
    pc::TimeSource time = pc::realTime();
    pc::CueClock clock(time);
    Speaker speaker(Speaker::Output::kDevice, clock);
    std::this_thread::sleep_for(200ms);  // the device's first open, at start-up
    pc::MachineTime at = clock.clockNow();
    speaker.sound(455, at);
    EXPECT_TRUE(speaker.on());
    speaker.sound(0, at + 1ms);
    EXPECT_FALSE(speaker.on());
    speaker.nosound(at + 2ms);
    speaker.endCue();
    EXPECT_FALSE(watch(speaker, clock, 500ms)) << "the device played it";
  }
  std::vector<std::vector<std::int16_t>> streams = device.streams();
  ASSERT_FALSE(streams.empty());
  const std::vector<std::int16_t>& cue = streams.back();
  // 48 samples of the tone's first half period (455 Hz: 52.7 samples), then silence.
  ASSERT_EQ(cue.size(), 96u + pc::kPeriodFrames);
  for (std::size_t i = 0; i < cue.size(); ++i) ASSERT_EQ(cue[i] != 0, i < 48) << i;
}

// ALSA's null device takes every sample at once: each cue is played, none rings, however long
// it holds nothing more to play; a configuration without a device rings once for each cue, and
// neither says a word on standard error.
TEST(Speaker, ADeviceThatPlaysRingsNothingAndOneThatCannotRingsOncePerCue) {
  testsupport::RecordingDevice device;
  for (auto [config, plays] :
       {std::pair{device.config(), true}, {sourceFile("tests/no-pcm-alsa.conf"), false}}) {
    SCOPED_TRACE(config);
    CapturedStderr captured;
    {
      ScopedEnv env("ALSA_CONFIG_PATH", config);
      pc::TimeSource time = pc::realTime();
      pc::CueClock clock(time);
      Speaker speaker(Speaker::Output::kDevice, clock);
      // The device's first open, made at start-up, is over before the first cue, as the
      // program's intro alone lasts two seconds; a cue still waiting for it after the start
      // limit would ring, on a machine busy enough.
      std::this_thread::sleep_for(1s);
      int bells = 0;
      for (auto length : {200ms, 200ms, 700ms}) {
        pc::MachineTime at = clock.clockNow();
        speaker.sound(455, at);
        speaker.hold(at + length);
        speaker.nosound(at + length);
        speaker.endCue();
        bool rang = watch(speaker, clock, length + 200ms);
        EXPECT_EQ(rang, !plays);
        bells += rang;
        EXPECT_FALSE(speaker.nextCheck());
      }
      EXPECT_EQ(bells, plays ? 0 : 3);
      if (plays) {
        std::vector<std::vector<std::int16_t>> streams = device.streams();
        ASSERT_FALSE(streams.empty());
        EXPECT_EQ(streams.back().size(), 33600u + pc::kPeriodFrames);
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
    pc::TimeSource time = pc::realTime();
    pc::CueClock clock(time);
    Speaker speaker(Speaker::Output::kDevice, clock);
    speaker.sound(1000, clock.clockNow());
  }
  EXPECT_EQ(captured.text(), "");
}

}  // namespace
