/*
 * Checks when the speaker asks for the terminal bell, which calls it remembers, and how it behaves
 * with and without a sound device. Most tests use a speaker without output and pass every time in
 * by hand, so they need neither waiting nor a sound card. The device tests point ALSA at a
 * configuration from the source tree and hold standard error to be empty over the speaker's whole
 * life, its destruction included.
 */
#include "pc/speaker.hpp"

#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdio>
#include <string>
#include <thread>
#include <vector>

#include "support/captured_stderr.hpp"
#include "support/scoped_env.hpp"

namespace {

using namespace std::chrono_literals;
using pc::Clock;
using pc::Speaker;

// A fixed base for the step times, so that the results don't depend on when the test runs.
const Clock::time_point kT0 = Clock::time_point{} + 1h;

// One call on the speaker: sound(hz) at `ms`, or nosound when `off`.
struct Step {
  int ms;
  unsigned hz;
  // What sound() must return: true when this tone should ring the bell. Not read for a nosound
  // step.
  bool ring = false;
  bool off = false;
};
Step off(int ms) { return {ms, 0, false, true}; }

// A bell is due at the first playable tone and again after at least 300 ms of silence. With
// silence from 200 ms, a tone at 499 comes after 299 ms and stays quiet, while one at 500 rings. A
// second nosound doesn't restart the count: silent from 100, the tone at 400 rings although
// nosound came again at 300.
TEST(Speaker, BellRule) {
  struct Case {
    const char* name;
    std::vector<Step> steps;
  } cases[] = {
      {"beep", {{0, 455, true}, off(200)}},
      {"music", {{0, 1000, true}, {100, 100}, {300, 455}, {400, 1250}, {500, 200}, off(700)}},
      {"two beeps back to back", {{0, 455, true}, off(200), {200, 455}, off(400)}},
      {"two beeps 200 ms apart", {{0, 455, true}, off(200), {400, 455}, off(600)}},
      {"299 ms of silence", {{0, 455, true}, off(200), {499, 455}}},
      {"300 ms of silence", {{0, 455, true}, off(200), {500, 455, true}}},
      {"first tone long after start-up", {{5000, 455, true}}},
      {"nosound before the first tone", {off(0), {100, 455, true}}},
      {"silence counts from the first nosound",
       {{0, 455, true}, off(100), off(300), {400, 455, true}}},
      {"sound(0) is silence", {{0, 455, true}, {100, 0}, {399, 455}, {400, 0}, {700, 455, true}}},
      {"too low to play is silence", {{0, 18}, {100, 455, true}}},
      {"too high to play is silence", {{0, 1193182}, {100, 455, true}}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // A new speaker for each case, since the rule depends on the earlier tones and silences.
    Speaker speaker(Speaker::Output::kNone);
    for (const Step& step : c.steps) {
      SCOPED_TRACE(step.ms);
      Clock::time_point at = kT0 + std::chrono::milliseconds(step.ms);
      if (step.off) {
        speaker.nosound(at);
      } else {
        EXPECT_EQ(speaker.sound(step.hz, at), step.ring);
      }
    }
  }
}

TEST(Speaker, RecentEventsAreTheLatestCalls) {
  Speaker speaker(Speaker::Output::kNone);
  speaker.sound(455, kT0);
  // Silence asked for by sound(0) is kept as an event with divisor 0. The 455 Hz call before it
  // has 1193181 / 455, cut to 2622.
  speaker.sound(0, kT0 + 1ms);
  speaker.nosound(kT0 + 2ms);
  std::vector<pc::ToneEvent> events = speaker.recentEvents();
  ASSERT_EQ(events.size(), 3u);
  EXPECT_EQ(events[0].at, kT0);
  EXPECT_EQ(events[0].divisor, 2622);
  EXPECT_EQ(events[1].at, kT0 + 1ms);
  EXPECT_EQ(events[1].divisor, 0);
  EXPECT_EQ(events[2].at, kT0 + 2ms);

  // A hundred more calls, at 100 to 199 Hz, push the first three out. The oldest one left is
  // number 100 - kHistory of this loop, hence the frequency 200 - kHistory below.
  for (int i = 0; i < 100; ++i) speaker.sound(100 + i, kT0 + std::chrono::seconds(i));
  events = speaker.recentEvents();
  ASSERT_EQ(events.size(), Speaker::kHistory);
  EXPECT_EQ(events.front().divisor, pc::timerDivisor(100 + 100 - Speaker::kHistory));
  EXPECT_EQ(events.back().at, kT0 + 99s);
}

TEST(Speaker, WithoutOutputThereIsNoDevice) {
  Speaker speaker(Speaker::Output::kNone);
  // Both calls must be harmless when there is no device, and the state afterwards is kFailed, not
  // kStarting.
  speaker.suspend();
  speaker.resume();
  EXPECT_FALSE(speaker.deviceWorking());
  EXPECT_EQ(speaker.deviceState(), pc::AudioOut::State::kFailed);
  EXPECT_TRUE(speaker.sound(455, kT0));
  EXPECT_FALSE(speaker.renderedAt(kT0).has_value());
}

using testsupport::CapturedStderr;

// Waits at most 500 times 10 ms, about 5 s, and returns without a word if the device is still
// starting, so the caller has to check the state itself.
void awaitSettled(const Speaker& speaker) {
  for (int i = 0; i < 500 && speaker.deviceState() == pc::AudioOut::State::kStarting; ++i) {
    std::this_thread::sleep_for(10ms);
  }
}

// A whole life with the device, silent on standard error throughout, on a machine without a
// sound card (the bell stands in) and on ALSA's null device (the tone reaches the device).
TEST(Speaker, DeviceLifeIsQuiet) {
  for (bool card : {false, true}) {
    SCOPED_TRACE(card ? "null device" : "no sound card");
    testsupport::ScopedEnv config(
        "ALSA_CONFIG_PATH", std::string(VARMOTIS_SOURCE_DIR) +
                                (card ? "/tests/null-alsa.conf" : "/bench/no-sound-alsa.conf"));
    // Set up before the speaker exists, so that messages from opening the device are caught too.
    CapturedStderr captured;
    {
      // The block ends the speaker's life before the captured text is read, so what closing the
      // device might print counts as well.
      Speaker speaker(Speaker::Output::kDevice);
      awaitSettled(speaker);
      std::this_thread::sleep_for(500ms);
      ASSERT_NE(speaker.deviceState(), pc::AudioOut::State::kStarting);
      Clock::time_point at = Clock::now();
      if (!card) {
        EXPECT_EQ(speaker.deviceState(), pc::AudioOut::State::kFailed);
        EXPECT_FALSE(speaker.deviceWorking());
        EXPECT_TRUE(speaker.sound(455, at));
      } else {
        EXPECT_TRUE(speaker.deviceWorking());
        // False means no bell is needed, because the tone goes to the device.
        EXPECT_FALSE(speaker.sound(455, at));
        // The device takes up the tone some time after sound() has returned, so this polls for up
        // to about a second.
        for (int i = 0; i < 100 && !speaker.renderedAt(at); ++i) std::this_thread::sleep_for(10ms);
        EXPECT_TRUE(speaker.renderedAt(at).has_value());
      }
      speaker.suspend();
      speaker.resume();
      speaker.nosound(Clock::now());
    }
    EXPECT_EQ(captured.text(), "");
  }
}

// Destroyed while the device is still being tried: returns, and quietly.
TEST(Speaker, DestroyedWhileStarting) {
  CapturedStderr captured;
  for (int i = 0; i < 3; ++i) {
    // There is no wait for the device here: each round destroys the speaker right after its first
    // tone.
    Speaker speaker(Speaker::Output::kDevice);
    speaker.sound(1000, Clock::now());
  }
  EXPECT_EQ(captured.text(), "");
}

}  // namespace
