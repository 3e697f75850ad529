#include "screen/cues.hpp"

#include <gtest/gtest.h>

#include <chrono>
#include <functional>
#include <thread>
#include <vector>

#include "pc/sound/tone_synth.hpp"
#include "support/memory_machine.hpp"
#include "support/recording_device.hpp"
#include "support/scoped_env.hpp"

namespace {

using namespace std::chrono_literals;

// Zero crossings per second of a recorded stretch.
double crossingRate(const std::vector<std::int16_t>& samples, std::size_t from, std::size_t to) {
  int crossings = 0;
  for (std::size_t i = from + 1; i < to; ++i)
    if ((samples[i - 1] < 0) != (samples[i] < 0)) ++crossings;
  return crossings * 48000.0 / double(to - from) / 2.0;
}

bool eventually(const std::function<bool()>& done) {
  for (auto end = std::chrono::steady_clock::now() + 5s; std::chrono::steady_clock::now() < end;
       std::this_thread::sleep_for(5ms)) {
    if (done()) return true;
  }
  return done();
}

// A machine in memory on the real clock whose speaker plays to a device that records.
class CuesOnADevice : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_FALSE(device.config().empty());
    machine = &testsupport::bootMemoryMachine(false, std::nullopt, pc::Speaker::Output::kDevice);
    // The device is opened at the machine's first wait, and is ready well before the first cue,
    // as it is after the program's intro.
    machine->delay(300ms);
  }
  // The stream of the cue that played last, once it has played and its stream is closed.
  std::vector<std::int16_t> lastCue() {
    machine->delay(0ms);  // the clock catches up with the cue
    bool played = eventually([&] { return !device.streamOpen() && device.streams().size() >= 2; });
    EXPECT_TRUE(played) << "the cue's stream is still open";
    auto streams = device.streams();
    return streams.empty() ? std::vector<std::int16_t>{} : streams.back();
  }

  testsupport::RecordingDevice device;
  testsupport::ScopedEnv alsa{"ALSA_CONFIG_PATH", device.config()};
  pc::Machine* machine = nullptr;
};

TEST_F(CuesOnADevice, BeepIs455HzFor200MsThenSilence) {
  varmotis::beep();
  std::vector<std::int16_t> samples = lastCue();
  // The tone's 9600 samples, then a cycle of silence that lets the device's last one end.
  ASSERT_EQ(samples.size(), 9600u + pc::kPeriodFrames);
  EXPECT_NEAR(crossingRate(samples, 0, 9600), 1193181.0 / 2622, 3.0);
  for (std::size_t i = 0; i < 9600; ++i) ASSERT_NE(samples[i], 0) << i;
  for (std::size_t i = 9600; i < samples.size(); ++i) ASSERT_EQ(samples[i], 0) << i;
}

TEST_F(CuesOnADevice, MusicPlaysFiveTonesBackToBackIn700Ms) {
  varmotis::music();
  std::vector<std::int16_t> samples = lastCue();
  ASSERT_EQ(samples.size(), 33600u + pc::kPeriodFrames);
  struct Segment {
    std::size_t from, to;
    int divisor;
  } segments[] = {{0, 4800, 1193},
                  {4800, 14400, 11931},
                  {14400, 19200, 2622},
                  {19200, 24000, 954},
                  {24000, 33600, 5965}};
  for (const Segment& s : segments) {
    SCOPED_TRACE(s.divisor);
    double hz = 1193181.0 / s.divisor;
    EXPECT_NEAR(crossingRate(samples, s.from, s.to), hz, hz * 0.02 + 10);
    // No gap: the wave never rests at zero within a tone, nor where one gives way to the next.
    for (std::size_t i = s.from; i < s.to; ++i) ASSERT_NE(samples[i], 0) << i;
  }
  for (std::size_t i = 33600; i < samples.size(); ++i) ASSERT_EQ(samples[i], 0) << i;
}

// On the real clock a cue runs ahead: it is over in machine time as soon as it returns, and
// the program's next wait ends no sooner than the cue would on the PC.
TEST_F(CuesOnADevice, ACueRunsAheadAndTheNextWaitCatchesUp) {
  for (auto [cue, length] : {std::pair{&varmotis::beep, 200ms}, {&varmotis::music, 700ms}}) {
    SCOPED_TRACE(length.count());
    auto start = std::chrono::steady_clock::now();
    auto machineStart = machine->now();
    cue();
    EXPECT_LT(std::chrono::steady_clock::now() - start, length / 2);
    EXPECT_GE(machine->now() - machineStart, length);
    machine->delay(0ms);
    EXPECT_GE(std::chrono::steady_clock::now() - start, length);
  }
}

// On a time source that moves only by waiting, the cues take no time and keep their lengths
// in machine time.
TEST(Cues, OnATimeSourceOfTheirOwnTheyKeepTheirLengths) {
  pc::Machine& machine = testsupport::bootMemoryMachine(true);
  for (auto [cue, length] : {std::pair{&varmotis::beep, 200ms}, {&varmotis::music, 700ms}}) {
    SCOPED_TRACE(length.count());
    auto start = machine.now();
    cue();
    machine.delay(0ms);
    EXPECT_EQ(machine.now() - start, length);
  }
}

}  // namespace
