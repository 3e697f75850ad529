#pragma once
// What the speaker did, as an observer saw it, and the samples a list of events stands for.

#include <chrono>
#include <cstdint>
#include <mutex>
#include <span>
#include <vector>

#include "pc/sound/speaker_observer.hpp"

namespace testsupport {

// The samples from `from` (sample 0) up to `to`, sample n standing for from + n / sampleRate.
// An event, in time order, takes effect at the first sample at or after its time; events
// before `from` set the state at `from`, where a tone then starts afresh.
std::vector<float> renderTones(std::span<const pc::ToneEvent> events, pc::Clock::time_point from,
                               pc::Clock::time_point to, double sampleRate);

// Everything the speaker told its observer, kept in order; safe from any thread.
class SpeakerLog : public pc::SpeakerObserver {
 public:
  struct Written {
    int cue;
    std::size_t position;
    std::size_t frames;
  };

  void toneEvent(const pc::ToneEvent& e) override;
  void bellRung(int cue) override;
  void deviceOpened(std::chrono::nanoseconds took) override;
  void deviceFailed() override;
  void samplesWritten(int cue, std::size_t position, std::span<const std::int16_t> s) override;

  std::vector<pc::ToneEvent> events() const;
  std::vector<int> bells() const;
  std::vector<std::chrono::nanoseconds> opens() const;
  int failures() const;
  std::vector<Written> writes() const;
  // The samples written for `cue`, in the order written.
  std::vector<std::int16_t> samples(int cue) const;

 private:
  mutable std::mutex mutex_;
  std::vector<pc::ToneEvent> events_;
  std::vector<int> bells_;
  std::vector<std::chrono::nanoseconds> opens_;
  int failures_ = 0;
  std::vector<Written> writes_;
  std::vector<std::pair<int, std::int16_t>> samples_;
};

}  // namespace testsupport
