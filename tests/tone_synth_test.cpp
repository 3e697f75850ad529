#include "pc/tone_synth.hpp"

#include <gtest/gtest.h>

#include <climits>
#include <cmath>
#include <cstdint>
#include <string>
#include <vector>

namespace {

using namespace std::chrono_literals;
using pc::Clock;
using pc::ToneEvent;

constexpr double kRate = 48000;
constexpr float kA = pc::kToneAmplitude;
const Clock::time_point kT0 = Clock::time_point{} + 1h;

struct Tone {
  unsigned hz;
  int ms;
};
const std::vector<Tone> kBeep = {{455, 200}};
const std::vector<Tone> kMusic = {{1000, 100}, {100, 200}, {455, 100}, {1250, 100}, {200, 200}};

// The tones back to back from kT0, then the speaker off.
std::vector<ToneEvent> cueEvents(const std::vector<Tone>& tones) {
  std::vector<ToneEvent> events;
  Clock::time_point at = kT0;
  for (const Tone& tone : tones) {
    events.push_back({at, pc::timerDivisor(tone.hz)});
    at += std::chrono::milliseconds(tone.ms);
  }
  events.push_back({at, 0});
  return events;
}

// The first sample at or after t, sample 0 being `from`.
long sampleOf(Clock::time_point t, Clock::time_point from) {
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
               Clock::time_point from) {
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
TEST(RenderTones, CuesAreSampleExactWithoutGaps) {
  for (const auto* cue : {&kBeep, &kMusic}) {
    for (auto offset : {0ns, 7us + 3ns}) {
      SCOPED_TRACE(std::to_string(cue->size()) + " tones, offset " +
                   std::to_string(offset.count()) + " ns");
      std::vector<ToneEvent> events = cueEvents(*cue);
      Clock::time_point from = kT0 - 10ms - offset;
      Clock::time_point to = events.back().at + 100ms;
      std::vector<float> s = pc::renderTones(events, from, to, kRate);
      ASSERT_EQ(static_cast<long>(s.size()), sampleOf(to, from));
      expectCue(s, events, from);
    }
  }
}

// Long enough to tell them apart, a tone plays kTimerClock / divisor, not the hz asked for.
TEST(RenderTones, ToneIsTheDivisorsFrequency) {
  for (unsigned hz : {455u, 1000u, 1250u, 200u}) {
    SCOPED_TRACE(hz);
    ToneEvent on[] = {{kT0, pc::timerDivisor(hz)}};
    std::vector<float> s = pc::renderTones(on, kT0, kT0 + 4s, kRate);
    Measured m = measure(s, 0, static_cast<long>(s.size()));
    EXPECT_NEAR(m.hz, hzOf(pc::timerDivisor(hz)), m.tolerance);
    EXPECT_GT(std::abs(m.hz - hz), m.tolerance);
  }
}

// Every half period of the wave is whole: a change of tone never cuts one short, so the
// only jumps are the wave's own edges. Music, and a change just after a falling edge, where
// restarting the phase would leave a run of two samples.
TEST(RenderTones, PhaseRunsOnAcrossToneChanges) {
  std::vector<ToneEvent> midHalf = {
      {kT0, pc::timerDivisor(1000)}, {kT0 + 541666ns, pc::timerDivisor(500)}, {kT0 + 20ms, 0}};
  for (const auto& events : {cueEvents(kMusic), midHalf}) {
    expectCue(pc::renderTones(events, kT0, events.back().at + 1ms, kRate), events, kT0);
  }
}

TEST(RenderTones, EdgeCases) {
  // A tone already on at `from` starts there afresh; one beyond half the rate is silent.
  ToneEvent before[] = {{kT0 - 1s, pc::timerDivisor(1000)}};
  std::vector<float> s = pc::renderTones(before, kT0, kT0 + 1ms, kRate);
  ASSERT_EQ(s.size(), 48u);
  EXPECT_EQ(s[0], kA);
  EXPECT_EQ(s[47], -kA);
  ToneEvent ultrasonic[] = {{kT0, 1}};
  for (float v : pc::renderTones(ultrasonic, kT0, kT0 + 10ms, kRate)) ASSERT_EQ(v, 0.0f);
  EXPECT_TRUE(pc::renderTones(before, kT0, kT0, kRate).empty());
  EXPECT_TRUE(pc::renderTones(before, kT0, kT0 - 1s, kRate).empty());
}

// The callback's side, driven with made-up callback times.
constexpr long kFrames = 375;  // 7.8125 ms, a whole number of nanoseconds
constexpr auto kPeriod = 7812500ns;

struct Callbacks {
  pc::ToneStream stream{kRate, kPeriod};
  Clock::time_point now;
  std::vector<float> out;
  explicit Callbacks(Clock::time_point first) : now(first) {}
  // `count` buffers, one every kPeriod.
  void run(int count) {
    for (int i = 0; i < count; ++i) {
      std::vector<float> buffer(kFrames, 99.0f);
      stream.render(buffer, now);
      out.insert(out.end(), buffer.begin(), buffer.end());
      now += kPeriod;
    }
  }
};

// While callbacks come steadily, the stream plays each event on the sample of its own time on
// a timeline one period behind the clock, and each event starts in the callback that came at
// most one period after it.
TEST(ToneStream, SteadyCallbacksPlayTheEventsSampleExact) {
  std::vector<ToneEvent> events = cueEvents(kMusic);
  Callbacks cb(kT0 - 30ms);
  EXPECT_EQ(cb.stream.lastRender(), Clock::time_point{});
  for (const ToneEvent& e : events) cb.stream.post(e);
  cb.run(120);
  EXPECT_EQ(cb.stream.lastRender(), cb.now - kPeriod);

  expectCue(cb.out, events, kT0 - 30ms - kPeriod);

  pc::ToneStream::Rendered r;
  for (const ToneEvent& e : events) {
    ASSERT_TRUE(cb.stream.nextRendered(r));
    EXPECT_EQ(r.at, e.at);
    EXPECT_GT(r.renderedAt, e.at);
    EXPECT_LE(r.renderedAt, e.at + kPeriod);
  }
  EXPECT_FALSE(cb.stream.nextRendered(r));
}

// An event behind the timeline starts on the next buffer's first sample, and its cue moves
// with it: a tone that starts late keeps its length. A tone on time sets the shift back to
// none; after a stall (stream stopped for a second) it goes on without a cut and the
// timeline is back with the clock, so the next event lands on its own sample again.
TEST(ToneStream, LateEventsAndStalls) {
  Callbacks cb(kT0);
  cb.run(4);
  cb.stream.post({cb.now - 50ms, pc::timerDivisor(1000)});
  cb.stream.post({cb.now - 40ms, 0});
  cb.run(1);
  EXPECT_EQ(cb.out[4 * kFrames], kA);
  EXPECT_EQ(cb.out[4 * kFrames - 1], 0.0f);
  pc::ToneStream::Rendered r;
  ASSERT_TRUE(cb.stream.nextRendered(r));
  EXPECT_EQ(r.renderedAt, cb.now - kPeriod);
  cb.run(2);
  EXPECT_NE(cb.out[4 * kFrames + 479], 0.0f);  // 10 ms from where it started
  EXPECT_EQ(cb.out[4 * kFrames + 480], 0.0f);

  cb.stream.post({cb.now, pc::timerDivisor(1000)});  // on the first sample of the buffer after next
  cb.run(3);
  EXPECT_EQ(cb.out[8 * kFrames - 1], 0.0f);
  EXPECT_EQ(cb.out[8 * kFrames], kA);
  cb.now += 1s;
  // Due 100 samples into the buffer after the next: the timeline runs a period behind.
  Clock::time_point off = cb.now + 100 * 1'000'000'000ns / 48000;
  cb.stream.post({off, 0});
  cb.run(2);
  long end = 11 * kFrames + 100;
  EXPECT_EQ(cb.out[end], 0.0f);
  EXPECT_NE(cb.out[end - 1], 0.0f);
  std::vector<long> e = edges(cb.out, 8 * kFrames, end);
  for (std::size_t k = 1; k < e.size(); ++k) {
    SCOPED_TRACE(e[k]);
    EXPECT_NEAR(e[k] - e[k - 1], 24, 1);  // 1000.15 Hz: 24-sample halves, none cut
  }
}

// A whole cue that starts late plays every tone at its length, back to back.
TEST(ToneStream, ALateCueIsShiftedWhole) {
  for (auto late : {0ms, 30ms, 150ms}) {
    SCOPED_TRACE(late.count());
    std::vector<ToneEvent> events = cueEvents(kMusic);
    Callbacks cb(kT0 + late + kPeriod);  // the stream's first buffer, `late` after the cue
    for (const ToneEvent& e : events) cb.stream.post(e);
    cb.run(120);
    // Sample 0 is the cue's first, whenever it came.
    expectCue(cb.out, events, kT0);
  }
}

// Posting into a full ring (callback not running) loses events, never the newest state.
TEST(ToneStream, OverflowKeepsTheNewestState) {
  for (int last : {pc::timerDivisor(1000), 0}) {
    SCOPED_TRACE(last);
    Callbacks cb(kT0);
    cb.run(1);
    for (int i = 0; i < 400; ++i) cb.stream.post({kT0, i % 2 ? pc::timerDivisor(455) : 0});
    cb.stream.post({kT0, last});
    cb.run(1);
    EXPECT_EQ(cb.out[kFrames], last ? kA : 0.0f);
    EXPECT_EQ(cb.out[2 * kFrames - 1], last ? -kA : 0.0f);  // 1000.15 Hz: sample 374 is low
    // And the ring works on afterwards.
    cb.stream.post({cb.now + 1ns - kPeriod, pc::timerDivisor(1000)});
    cb.stream.post({cb.now + 1ns - kPeriod + 10ms, 0});
    cb.run(3);
    EXPECT_NE(cb.out[3 * kFrames - 1], 0.0f);
    EXPECT_EQ(cb.out.back(), 0.0f);
  }
}

}  // namespace
