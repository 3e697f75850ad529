#include "pc/sound/tone_synth.hpp"

#include <gtest/gtest.h>

#include <climits>
#include <cmath>
#include <cstdint>
#include <string>
#include <vector>

#include "support/rendered_tones.hpp"

namespace {

using namespace std::chrono_literals;

using pc::ToneEvent;

constexpr double kRate = 48000;
constexpr float kA = pc::kToneAmplitude;
const pc::MachineTime kT0 = pc::MachineTime{} + 1h;

struct Tone {
  unsigned hz;
  int ms;
};
const std::vector<Tone> kBeep = {{455, 200}};
const std::vector<Tone> kMusic = {{1000, 100}, {100, 200}, {455, 100}, {1250, 100}, {200, 200}};

// The tones back to back from kT0, then the speaker off.
std::vector<ToneEvent> cueEvents(const std::vector<Tone>& tones) {
  std::vector<ToneEvent> events;
  pc::MachineTime at = kT0;
  for (const Tone& tone : tones) {
    events.push_back({at, pc::timerDivisor(tone.hz)});
    at += std::chrono::milliseconds(tone.ms);
  }
  events.push_back({at, 0});
  return events;
}

// The first sample at or after t, sample 0 being `from`.
long sampleOf(pc::MachineTime t, pc::MachineTime from) {
  std::int64_t ns = std::chrono::duration_cast<std::chrono::nanoseconds>(t - from).count();
  return static_cast<long>((ns * 48000 + 999'999'999) / 1'000'000'000);
}

// Where the sign changes inside [begin, end).
std::vector<long> edges(const std::vector<float>& s, long begin, long end) {
  std::vector<long> found;
  for (long i = begin + 1; i < end; ++i) {
    if ((s[i] > 0) != (s[i - 1] > 0)) found.push_back(i);
  }
  return found;
}

// The frequency measured from the edges in [begin, end), and how far off it may be: each
// edge is only known to a sample.
struct Measured {
  double hz, tolerance;
};
Measured measure(const std::vector<float>& s, long begin, long end) {
  std::vector<long> e = edges(s, begin, end);
  if (e.size() < 3) return {0, 0};
  double span = static_cast<double>(e.back() - e.front());
  double hz = (e.size() - 1) / 2.0 * kRate / span;
  return {hz, hz / (span - 1)};
}

// The tone of a divisor: the PC timer's input clock, 1.193181 MHz, divided.
double hzOf(int divisor) { return 1193181.0 / divisor; }

// What a cue of `events` must sound like, sample 0 standing for `from`: silence up to the first
// event's sample; from there to the last's, every sample a half of the square wave (the first
// at the top), with no gap between tones; each tone at its divisor's frequency; every half
// period whole, so that a run between two edges lies between the shorter and the longer half
// period of the tones it covers (only the last, cut by the speaker going off, may be shorter);
// then silence. A tone shorter than two periods is too short to measure.
void expectCue(const std::vector<float>& s, const std::vector<ToneEvent>& events,
               pc::MachineTime from) {
  std::vector<long> starts;
  for (const ToneEvent& e : events) starts.push_back(sampleOf(e.at, from));
  long first = starts.front(), last = starts.back();
  ASSERT_LE(last, static_cast<long>(s.size()));
  for (long i = 0; i < static_cast<long>(s.size()); ++i) {
    bool inCue = i >= first && i < last;
    if (inCue ? std::abs(s[i]) != kA : s[i] != 0.0f) {
      FAIL() << "sample " << i << " is " << s[i] << ", cue is [" << first << ", " << last << ")";
    }
  }
  EXPECT_EQ(s[first], kA) << "a tone after silence starts at the top";
  for (std::size_t k = 0; k + 1 < events.size(); ++k) {
    if (starts[k + 1] - starts[k] < 2 * kRate / hzOf(events[k].divisor)) continue;  // too short
    SCOPED_TRACE("tone " + std::to_string(k));
    Measured m = measure(s, starts[k], starts[k + 1]);
    EXPECT_NEAR(m.hz, hzOf(events[k].divisor), m.tolerance);
  }
  auto halfPeriod = [&](long i) {
    std::size_t k = 0;
    while (k + 1 < starts.size() && starts[k + 1] <= i) ++k;
    return kRate / 2 / hzOf(events[k].divisor);
  };
  long runStart = first;
  for (long i = first + 1; i <= last; ++i) {
    if (i < last && s[i] == s[runStart]) continue;
    // The edge that began the run fell between samples runStart - 1 and runStart.
    long edgeFrom = std::max(first, runStart - 1);
    double shortest = std::min(halfPeriod(edgeFrom), halfPeriod(i - 1));
    double longest = std::max(halfPeriod(edgeFrom), halfPeriod(i - 1));
    long length = i - runStart;
    SCOPED_TRACE("run [" + std::to_string(runStart) + ", " + std::to_string(i) + ")");
    EXPECT_LE(length, std::ceil(longest));
    if (i < last) {
      EXPECT_GE(length, std::floor(shortest));
    }
    runStart = i;
  }
}

TEST(TimerDivisor, Table) {
  struct Case {
    unsigned hz;
    int divisor;
  } cases[] = {{455, 2622}, {1000, 1193}, {100, 11931}, {1250, 954},  {200, 5965},  {0, 0},
               {19, 62799}, {18, 0},      {1, 0},       {1193181, 1}, {1193182, 0}, {UINT_MAX, 0}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.hz);
    EXPECT_EQ(pc::timerDivisor(c.hz), c.divisor);
  }
  EXPECT_NEAR(pc::toneFrequency(2622), 455.065, 0.001);
  EXPECT_EQ(pc::toneFrequency(0), 0.0);
}

// Beep and music, also with the cue off the sample grid.
TEST(SquareWave, CuesAreSampleExactWithoutGaps) {
  for (const auto* cue : {&kBeep, &kMusic}) {
    for (auto offset : {0ns, 7us + 3ns}) {
      SCOPED_TRACE(std::to_string(cue->size()) + " tones, offset " +
                   std::to_string(offset.count()) + " ns");
      std::vector<ToneEvent> events = cueEvents(*cue);
      pc::MachineTime from = kT0 - 10ms - offset;
      pc::MachineTime to = events.back().at + 100ms;
      std::vector<float> s = testsupport::renderTones(events, from, to, kRate);
      ASSERT_EQ(static_cast<long>(s.size()), sampleOf(to, from));
      expectCue(s, events, from);
    }
  }
}

// Long enough to tell them apart, a tone plays kTimerClock / divisor, not the hz asked for.
TEST(SquareWave, ToneIsTheDivisorsFrequency) {
  for (unsigned hz : {455u, 1000u, 1250u, 200u}) {
    SCOPED_TRACE(hz);
    ToneEvent on[] = {{kT0, pc::timerDivisor(hz)}};
    std::vector<float> s = testsupport::renderTones(on, kT0, kT0 + 4s, kRate);
    Measured m = measure(s, 0, static_cast<long>(s.size()));
    EXPECT_NEAR(m.hz, hzOf(pc::timerDivisor(hz)), m.tolerance);
    EXPECT_GT(std::abs(m.hz - hz), m.tolerance);
  }
}

// Every half period of the wave is whole: a change of tone never cuts one short, so the
// only jumps are the wave's own edges. Music, and a change just after a falling edge, where
// restarting the phase would leave a run of two samples.
TEST(SquareWave, PhaseRunsOnAcrossToneChanges) {
  std::vector<ToneEvent> midHalf = {
      {kT0, pc::timerDivisor(1000)}, {kT0 + 541666ns, pc::timerDivisor(500)}, {kT0 + 20ms, 0}};
  for (const auto& events : {cueEvents(kMusic), midHalf}) {
    expectCue(testsupport::renderTones(events, kT0, events.back().at + 1ms, kRate), events, kT0);
  }
}

TEST(SquareWave, EdgeCases) {
  // A tone already on at `from` starts there afresh; one beyond half the rate is silent.
  ToneEvent before[] = {{kT0 - 1s, pc::timerDivisor(1000)}};
  std::vector<float> s = testsupport::renderTones(before, kT0, kT0 + 1ms, kRate);
  ASSERT_EQ(s.size(), 48u);
  EXPECT_EQ(s[0], kA);
  EXPECT_EQ(s[47], -kA);
  ToneEvent ultrasonic[] = {{kT0, 1}};
  for (float v : testsupport::renderTones(ultrasonic, kT0, kT0 + 10ms, kRate)) ASSERT_EQ(v, 0.0f);
  EXPECT_TRUE(testsupport::renderTones(before, kT0, kT0, kRate).empty());
  EXPECT_TRUE(testsupport::renderTones(before, kT0, kT0 - 1s, kRate).empty());
}

// A cue rendered through a track, in writes of `chunk` samples, as far as it is known.
std::vector<float> renderTrack(pc::ToneTrack& track, std::size_t total, std::size_t chunk) {
  std::vector<float> out;
  while (track.written() < total) {
    std::vector<float> buffer(std::min(chunk, total - track.written()), 99.0f);
    track.render(buffer);
    out.insert(out.end(), buffer.begin(), buffer.end());
  }
  return out;
}

// A whole cue is known at once (its events, the delays holding its tones), and however it is
// cut into writes its samples are what its events make of it, from its first tone on.
TEST(ToneTrack, ACueIsRenderedWholeFromItsEvents) {
  for (const auto* cue : {&kBeep, &kMusic}) {
    for (std::size_t chunk : {1u, 375u, 4096u}) {
      SCOPED_TRACE(std::to_string(cue->size()) + " tones, chunk " + std::to_string(chunk));
      std::vector<ToneEvent> events = cueEvents(*cue);
      pc::ToneTrack track(kRate);
      track.begin(events[0]);
      EXPECT_EQ(track.known(), 0u);
      track.hold(kT0 + std::chrono::milliseconds((*cue)[0].ms));
      EXPECT_EQ(track.known(), static_cast<std::size_t>((*cue)[0].ms * 48));
      for (std::size_t k = 1; k < events.size(); ++k) ASSERT_TRUE(track.add(events[k]));
      EXPECT_FALSE(track.on());
      std::size_t total = static_cast<std::size_t>(sampleOf(events.back().at, kT0));
      EXPECT_EQ(track.known(), total);
      expectCue(renderTrack(track, total + 480, chunk), events, kT0);
    }
  }
}

// An event whose time is already written takes the first sample not yet written, and the
// rest of the cue moves with it: every tone keeps its length.
TEST(ToneTrack, ALateEventMovesTheRestOfTheCue) {
  pc::ToneTrack track(kRate);
  track.begin({kT0, pc::timerDivisor(1000)});
  std::vector<float> head = renderTrack(track, 480, 480);  // 10 ms of the first tone
  track.add({kT0 + 5ms, pc::timerDivisor(455)});           // due 5 ms ago
  track.add({kT0 + 105ms, 0});
  EXPECT_EQ(track.known(), 480u + 4800u);
  std::vector<float> rest = renderTrack(track, 480 + 4800 + 48, 4096);
  EXPECT_NE(rest[4799], 0.0f);
  EXPECT_EQ(rest[4800], 0.0f);
  Measured m = measure(rest, 0, 4800);
  EXPECT_NEAR(m.hz, pc::toneFrequency(pc::timerDivisor(455)), m.tolerance);
}

// Rendering again from a sample already written gives what was written there, also across
// a change of tone; a cue that follows another on the same stream leaves that one's samples
// alone and is rewound no further back than its own start.
TEST(ToneTrack, RewindRendersTheSameAgain) {
  std::vector<ToneEvent> events = cueEvents(kMusic);
  pc::ToneTrack track(kRate);
  track.begin(events[0]);
  for (std::size_t k = 1; k < events.size(); ++k) track.add(events[k]);
  std::vector<float> once = renderTrack(track, 33600, 4096);
  for (std::size_t at : {0u, 4799u, 4800u, 20000u}) {
    SCOPED_TRACE(at);
    track.rewind(at);
    EXPECT_EQ(track.written(), at);
    std::vector<float> again = renderTrack(track, 33600, 1000);
    EXPECT_TRUE(std::equal(again.begin(), again.end(), once.begin() + static_cast<long>(at)));
  }
  track.begin({kT0 + 2s, pc::timerDivisor(455)}, 40000);
  track.add({kT0 + 2s + 200ms, 0});
  EXPECT_EQ(track.known(), 40000u + 9600u);
  track.rewind(100);
  EXPECT_EQ(track.written(), 40000u);
  std::vector<float> beep = renderTrack(track, 49600, 4096);
  expectCue(beep, {{kT0, 2622}, {kT0 + 200ms, 0}}, kT0);
}

// A cue holds a bounded number of events: past it, add() refuses and nothing grows.
TEST(ToneTrack, AFullCueRefusesMore) {
  pc::ToneTrack track(kRate);
  track.begin({kT0, pc::timerDivisor(1000)});
  for (std::size_t k = 1; k < pc::ToneTrack::kMaxEvents; ++k) {
    ASSERT_TRUE(track.add({kT0 + std::chrono::milliseconds(k), k % 2 ? 0 : 1193}));
  }
  EXPECT_FALSE(track.add({kT0 + 1s, 0}));
  EXPECT_EQ(track.known(), (pc::ToneTrack::kMaxEvents - 1) * 48);
}

}  // namespace
