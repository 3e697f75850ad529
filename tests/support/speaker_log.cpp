/*
 * Renders tone events as square-wave samples, and stores what a speaker reports to its observer.
 * Rendering walks the events once with a single wave, filling the stretch up to each event before
 * switching to that event's divisor. In the log, each callback appends under one mutex and each
 * reader returns a copy made under the same mutex, so a returned list stays as it was while
 * reports keep coming in.
 */
#include "support/speaker_log.hpp"

#include <cmath>

namespace testsupport {

namespace {

// The result is fractional, and negative when the span is, as for an event before the start. 1 ms
// at 48000 Hz gives 1000000 * 48000 / 1e9 = 48.
double samplesIn(pc::Clock::duration span, double sampleRate) {
  auto ns = std::chrono::duration_cast<std::chrono::nanoseconds>(span).count();
  return static_cast<double>(ns) * sampleRate / 1e9;
}

// Rounds up, so position 47.2 becomes sample 48. The limits are compared as doubles before the
// cast, because converting a negative or too large double to size_t is undefined.
std::size_t firstSample(double position, std::size_t low, std::size_t high) {
  double first = std::ceil(position);
  if (first <= static_cast<double>(low)) return low;
  if (first >= static_cast<double>(high)) return high;
  return static_cast<std::size_t>(first);
}

}  // namespace

std::vector<float> renderTones(std::span<const pc::ToneEvent> events, pc::Clock::time_point from,
                               pc::Clock::time_point to, double sampleRate) {
  // The end is exclusive: 1 ms at 48000 Hz gives samples 0 to 47. An empty or reversed range gives
  // none.
  std::size_t total = to > from ? firstSample(samplesIn(to - from, sampleRate), 0, SIZE_MAX) : 0;
  std::vector<float> samples(total);
  std::span<float> out(samples);
  pc::SquareWave wave(sampleRate);
  std::size_t done = 0;
  for (const pc::ToneEvent& event : events) {
    // With `done` as the lower limit, an event before `from` renders nothing and only sets the
    // divisor, and `at - done` cannot wrap below zero.
    std::size_t at = firstSample(samplesIn(event.at - from, sampleRate), done, total);
    wave.render(out.subspan(done, at - done));
    done = at;
    wave.set(event.divisor);
  }
  wave.render(out.subspan(done));
  return samples;
}

void SpeakerLog::toneEvent(const pc::ToneEvent& e) {
  std::lock_guard lock(mutex_);
  events_.push_back(e);
}

void SpeakerLog::bellRung(int cue) {
  std::lock_guard lock(mutex_);
  bells_.push_back(cue);
}

void SpeakerLog::deviceOpened(std::chrono::nanoseconds took) {
  std::lock_guard lock(mutex_);
  opens_.push_back(took);
}

void SpeakerLog::deviceFailed() {
  std::lock_guard lock(mutex_);
  ++failures_;
}

void SpeakerLog::samplesWritten(int cue, std::size_t position, std::span<const std::int16_t> s) {
  std::lock_guard lock(mutex_);
  writes_.push_back({cue, position, s.size()});
  // Samples of different cues share one list in order of arrival, each tagged with its cue;
  // samples() filters by that tag.
  for (std::int16_t v : s) samples_.emplace_back(cue, v);
}

std::vector<pc::ToneEvent> SpeakerLog::events() const {
  std::lock_guard lock(mutex_);
  return events_;
}

std::vector<int> SpeakerLog::bells() const {
  std::lock_guard lock(mutex_);
  return bells_;
}

std::vector<std::chrono::nanoseconds> SpeakerLog::opens() const {
  std::lock_guard lock(mutex_);
  return opens_;
}

int SpeakerLog::failures() const {
  std::lock_guard lock(mutex_);
  return failures_;
}

std::vector<SpeakerLog::Written> SpeakerLog::writes() const {
  std::lock_guard lock(mutex_);
  return writes_;
}

std::vector<std::int16_t> SpeakerLog::samples(int cue) const {
  std::lock_guard lock(mutex_);
  std::vector<std::int16_t> out;
  for (const auto& [c, v] : samples_) {
    if (c == cue) out.push_back(v);
  }
  return out;
}

}  // namespace testsupport
