/*
 * Turns timed tone events into square-wave samples. ToneTrack fixes each event's sample position
 * when it is added; render() fills the stretch up to each position with the wave as it stands,
 * then changes the divisor. written_ links the two: add() places nothing before it, and render()
 * moves it on.
 */
#include "pc/sound/tone_synth.hpp"

#include <algorithm>
#include <cmath>

namespace pc {

namespace {

// Exact for whole nanoseconds times a whole sample rate, so an event on a sample's time lands
// on that sample and not on the next.
double samplesIn(MachineClock::duration span, double sampleRate) {
  auto ns = std::chrono::duration_cast<std::chrono::nanoseconds>(span).count();
  // Multiplied before dividing: 1000000 ns at 48000 Hz gives 48000000000 / 1e9 = 48.
  return static_cast<double>(ns) * sampleRate / 1e9;
}

}  // namespace

int timerDivisor(unsigned hz) {
  if (hz == 0) return 0;
  // 440 Hz gives 2711; 18 Hz gives 66287, over the limit, so 0.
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
  // At 48000 samples a second, divisor 50 steps 0.497 periods and sounds; 49 steps 0.507 and is
  // silent.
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
    // One subtraction is enough, as an audible step_ is below 0.5.
    if (phase_ >= 1.0) phase_ -= 1.0;
  }
}

double ToneTrack::sampleOf(MachineTime t) const noexcept {
  return samplesIn(t - origin_, sampleRate_);
}

void ToneTrack::begin(ToneEvent first, std::size_t at) noexcept {
  origin_ = first.at;
  count_ = 0;
  shift_ = 0;
  base_ = at;
  holdUntil_ = static_cast<double>(base_);
  // Up to its first sample the stream plays silence: the cue before it has ended.
  written_ = std::min(written_, base_);
  next_ = 0;
  wave_.set(0);
  // Comes last because add() reads the count, shift, base and written position set above.
  add(first);
}

bool ToneTrack::add(ToneEvent event) noexcept {
  if (count_ == events_.size()) return false;
  double sample = sampleAt(event.at);
  double floor = count_ > 0 ? events_[count_ - 1].sample : static_cast<double>(base_);
  // Not before what is written, nor before the event before it.
  floor = std::max(floor, static_cast<double>(written_));
  if (sample < floor) {
    // With 150 samples written, an event due at 100 lands on 150 and shift_ grows by 50, so one
    // due at 200 lands on 250.
    shift_ += floor - sample;
    sample = floor;
  }
  events_[count_++] = {sample, event.divisor};
  return true;
}

void ToneTrack::hold(MachineTime until) noexcept {
  holdUntil_ = std::max(holdUntil_, sampleAt(until));
}

std::size_t ToneTrack::known() const noexcept {
  double last = count_ > 0 ? events_[count_ - 1].sample : static_cast<double>(base_);
  // Rounded up as in render(): an event at 10.2 takes effect at sample 11, so 11 samples are
  // known.
  return static_cast<std::size_t>(std::ceil(std::max(last, holdUntil_)));
}

void ToneTrack::render(std::span<float> out) noexcept {
  std::size_t done = 0;
  while (next_ < count_) {
    double first = std::ceil(events_[next_].sample) - static_cast<double>(written_);
    if (first >= static_cast<double>(out.size())) break;
    // Events falling on the same sample leave an empty span between them, and the last one wins.
    std::size_t at = first <= static_cast<double>(done) ? done : static_cast<std::size_t>(first);
    wave_.render(out.subspan(done, at - done));
    done = at;
    wave_.set(events_[next_++].divisor);
  }
  wave_.render(out.subspan(done));
  written_ += out.size();
}

void ToneTrack::rewind(std::size_t at) noexcept {
  // The phase at `at` depends on the tones before it, so the cue is replayed from its first sample
  // into a scratch buffer.
  wave_.set(0);
  next_ = 0;
  written_ = base_;
  std::array<float, 1024> discard;
  while (written_ < at) {
    std::size_t n = std::min(discard.size(), at - written_);
    render(std::span<float>(discard.data(), n));
  }
}

}  // namespace pc
