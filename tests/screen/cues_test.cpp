#include "screen/cues.hpp"

#include <gtest/gtest.h>

#include <chrono>
#include <cmath>
#include <vector>

#include "pc/sound/tone_synth.hpp"
#include "support/memory_machine.hpp"
#include "support/speaker_log.hpp"

namespace {

using namespace std::chrono_literals;

struct Step {
  std::chrono::milliseconds at;
  int divisor;
};

// The cue as the speaker heard it, times counted from its first event.
std::vector<Step> heard(const testsupport::SpeakerLog& log) {
  std::vector<Step> steps;
  auto events = log.events();
  for (const pc::ToneEvent& e : events) {
    steps.push_back(
        {std::chrono::duration_cast<std::chrono::milliseconds>(e.at - events[0].at), e.divisor});
  }
  return steps;
}

bool operator==(const Step& a, const Step& b) { return a.at == b.at && a.divisor == b.divisor; }
void PrintTo(const Step& s, std::ostream* os) { *os << s.at.count() << "ms:" << s.divisor; }

// Zero crossings per second of a rendered stretch.
double crossingRate(const std::vector<float>& samples, std::size_t from, std::size_t to) {
  int crossings = 0;
  for (std::size_t i = from + 1; i < to; ++i)
    if ((samples[i - 1] < 0) != (samples[i] < 0)) ++crossings;
  return crossings * 48000.0 / double(to - from) / 2.0;
}

TEST(Cues, BeepIs455HzFor200MsThenSilence) {
  testsupport::SpeakerLog log;
  pc::Machine& machine = testsupport::bootMemoryMachine(true, std::nullopt, &log);
  auto start = machine.now();
  varmotis::beep();
  EXPECT_EQ(machine.now() - start, 200ms);
  EXPECT_EQ(heard(log), (std::vector<Step>{{0ms, 2622}, {200ms, 0}}));

  auto events = log.events();
  auto samples = testsupport::renderTones(events, events[0].at, events[0].at + 300ms, 48000);
  EXPECT_NEAR(crossingRate(samples, 0, 9600), 1193181.0 / 2622, 3.0);
  for (std::size_t i = 9600; i < samples.size(); ++i) ASSERT_EQ(samples[i], 0.0f) << i;
}

TEST(Cues, MusicPlaysFiveTonesBackToBackIn700Ms) {
  testsupport::SpeakerLog log;
  testsupport::bootMemoryMachine(true, std::nullopt, &log);
  varmotis::music();
  // Each nosound is followed at once by the next tone: no pause between them.
  EXPECT_EQ(heard(log), (std::vector<Step>{{0ms, 1193},
                                           {100ms, 0},
                                           {100ms, 11931},
                                           {300ms, 0},
                                           {300ms, 2622},
                                           {400ms, 0},
                                           {400ms, 954},
                                           {500ms, 0},
                                           {500ms, 5965},
                                           {700ms, 0}}));
  auto events = log.events();
  auto samples = testsupport::renderTones(events, events[0].at, events[0].at + 800ms, 48000);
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
    // No gap: the wave never rests at zero within a tone.
    for (std::size_t i = s.from; i < s.to; ++i) ASSERT_NE(samples[i], 0.0f) << i;
  }
  for (std::size_t i = 33600; i < samples.size(); ++i) ASSERT_EQ(samples[i], 0.0f) << i;
}

// On the real clock a cue runs ahead: it is over in machine time as soon as it returns, and
// the program's next wait ends no sooner than the cue would on the PC. Its tones keep their
// times, back to back.
TEST(Cues, ACueRunsAheadAndTheNextWaitCatchesUp) {
  testsupport::SpeakerLog log;
  pc::Machine& machine = testsupport::bootMemoryMachine(false, std::nullopt, &log);
  for (auto [cue, length] : {std::pair{&varmotis::beep, 200ms}, {&varmotis::music, 700ms}}) {
    SCOPED_TRACE(length.count());
    auto start = std::chrono::steady_clock::now();
    std::size_t before = log.events().size();
    cue();
    EXPECT_LT(std::chrono::steady_clock::now() - start, length / 2);
    EXPECT_EQ(machine.now() - log.events()[before].at, length);
    machine.delay(0ms);
    EXPECT_GE(std::chrono::steady_clock::now() - start, length);
  }
  auto events = log.events();
  ASSERT_EQ(events.size(), 12u);
  EXPECT_EQ(events[1].at - events[0].at, 200ms);
  EXPECT_EQ(events[11].at - events[2].at, 700ms);
  EXPECT_EQ(events.back().divisor, 0) << "the speaker is off";
}

}  // namespace
