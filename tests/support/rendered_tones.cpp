/*
 * Walks the events in order with one square wave: it renders up to each event's sample, then
 * changes the wave's divisor, and after the last event renders what remains up to the end.
 */
#include "support/rendered_tones.hpp"

#include <cmath>

namespace testsupport {

namespace {

double samplesIn(pc::MachineClock::duration span, double sampleRate) {
  auto ns = std::chrono::duration_cast<std::chrono::nanoseconds>(span).count();
  return static_cast<double>(ns) * sampleRate / 1e9;
}

// Rounding up lets an event between two samples take effect at the later one: position 2.3 gives
// 3, 2.0 stays 2. The clamp keeps `at - done` from going below zero.
std::size_t firstSample(double position, std::size_t low, std::size_t high) {
  double first = std::ceil(position);
  if (first <= static_cast<double>(low)) return low;
  if (first >= static_cast<double>(high)) return high;
  return static_cast<std::size_t>(first);
}

}  // namespace

std::vector<float> renderTones(std::span<const pc::ToneEvent> events, pc::MachineTime from,
                               pc::MachineTime to, double sampleRate) {
  std::size_t total = to > from ? firstSample(samplesIn(to - from, sampleRate), 0, SIZE_MAX) : 0;
  std::vector<float> samples(total);
  std::span<float> out(samples);
  pc::SquareWave wave(sampleRate);
  std::size_t done = 0;
  for (const pc::ToneEvent& event : events) {
    std::size_t at = firstSample(samplesIn(event.at - from, sampleRate), done, total);
    wave.render(out.subspan(done, at - done));
    done = at;
    wave.set(event.divisor);
  }
  wave.render(out.subspan(done));
  return samples;
}

}  // namespace testsupport
