#include "pc/tone_synth.hpp"

#include <algorithm>
#include <cmath>
#include <cstdint>

namespace pc {

namespace {

// Exact for whole nanoseconds times a whole sample rate, so an event on a sample's time lands
// on that sample and not on the next.
double samplesIn(Clock::duration span, double sampleRate) {
  auto ns = std::chrono::duration_cast<std::chrono::nanoseconds>(span).count();
  return static_cast<double>(ns) * sampleRate / 1e9;
}

// The first sample at or after `position`, kept within [low, high].
std::size_t firstSample(double position, std::size_t low, std::size_t high) {
  double first = std::ceil(position);
  if (first <= static_cast<double>(low)) return low;
  if (first >= static_cast<double>(high)) return high;
  return static_cast<std::size_t>(first);
}

// A timeline further than this from the clock has stalled and jumps back.
constexpr std::chrono::milliseconds kResync{20};
constexpr double kPull = 1.0 / 8;  // share of the timeline's error corrected per callback

}  // namespace

int timerDivisor(unsigned hz) {
  if (hz == 0) return 0;
  // 19 Hz gives 62799, which fits; 18 Hz gives 66287, which does not.
  long divisor = kTimerClock / static_cast<long>(hz);
  return divisor > kMaxDivisor ? 0 : static_cast<int>(divisor);
}

double toneFrequency(int divisor) {
  return divisor > 0 ? static_cast<double>(kTimerClock) / divisor : 0.0;
}

void SquareWave::set(int divisor) noexcept {
  if (divisor_ == 0 && divisor != 0) phase_ = 0;
  divisor_ = divisor;
  step_ = toneFrequency(divisor) / sampleRate_;
  audible_ = divisor != 0 && step_ < 0.5;
}

void SquareWave::render(std::span<float> out) noexcept {
  if (!audible_) {
    std::fill(out.begin(), out.end(), 0.0f);
    return;
  }
  for (float& sample : out) {
    sample = phase_ < 0.5 ? kToneAmplitude : -kToneAmplitude;
    phase_ += step_;
    if (phase_ >= 1.0) phase_ -= 1.0;
  }
}

std::vector<float> renderTones(std::span<const ToneEvent> events, Clock::time_point from,
                               Clock::time_point to, double sampleRate) {
  std::size_t total = to > from ? firstSample(samplesIn(to - from, sampleRate), 0, SIZE_MAX) : 0;
  std::vector<float> samples(total);
  std::span<float> out(samples);
  SquareWave wave(sampleRate);
  std::size_t done = 0;
  for (const ToneEvent& event : events) {
    std::size_t at = firstSample(samplesIn(event.at - from, sampleRate), done, total);
    wave.render(out.subspan(done, at - done));
    done = at;
    wave.set(event.divisor);
  }
  wave.render(out.subspan(done));
  return samples;
}

ToneStream::ToneStream(double sampleRate, Clock::duration lead)
    : wave_(sampleRate), sampleRate_(sampleRate), lead_(lead) {}

void ToneStream::post(ToneEvent event) noexcept {
  latest_.store(event.divisor, std::memory_order_release);
  if (!events_.push(event)) overflow_.store(true, std::memory_order_release);
}

bool ToneStream::nextRendered(Rendered& out) noexcept { return rendered_.tryPop(out); }

Clock::time_point ToneStream::lastRender() const noexcept {
  return Clock::time_point(Clock::duration(lastRender_.load(std::memory_order_acquire)));
}

double ToneStream::positionOf(Clock::time_point t) const noexcept {
  return samplesIn(t - origin_, sampleRate_);
}

void ToneStream::follow(Clock::time_point now) noexcept {
  Clock::time_point due = now - lead_;
  if (!started_) {
    started_ = true;
    origin_ = due;
    position_ = 0;
    return;
  }
  double error = positionOf(due) - position_;
  bool stalled = std::abs(error) > samplesIn(kResync, sampleRate_);
  position_ += stalled ? error : error * kPull;
}

void ToneStream::render(std::span<float> out, Clock::time_point now) noexcept {
  follow(now);
  if (overflow_.exchange(false, std::memory_order_acq_rel)) {
    ToneEvent dropped;
    while (events_.tryPop(dropped)) {
    }
    wave_.set(latest_.load(std::memory_order_acquire));
  }
  std::size_t done = 0;
  while (const ToneEvent* event = events_.front()) {
    double position = positionOf(event->at) - position_;
    // A tone after silence sets the cue's shift afresh: none when it is on time, its
    // lateness when it comes late. The cue's other events move with it, and one that is
    // late even so (a stall within the cue) moves the rest of the cue further.
    bool fromSilence = wave_.divisor() == 0 && event->divisor != 0;
    if (fromSilence) shift_ = 0;
    position += shift_;
    if (position < static_cast<double>(done)) {
      shift_ += static_cast<double>(done) - position;
      position = static_cast<double>(done);
    }
    if (std::ceil(position) >= static_cast<double>(out.size())) break;  // a later buffer's
    std::size_t at = firstSample(position, done, out.size());
    wave_.render(out.subspan(done, at - done));
    done = at;
    wave_.set(event->divisor);
    rendered_.push({event->at, now});
    events_.pop();
  }
  wave_.render(out.subspan(done));
  position_ += static_cast<double>(out.size());
  lastRender_.store(now.time_since_epoch().count(), std::memory_order_release);
}

}  // namespace pc
