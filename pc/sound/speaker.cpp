#include "pc/sound/speaker.hpp"

#include "pc/process/process_setup.hpp"

namespace pc {

namespace {

// How soon after a cue's start, and then how often, the device's progress is looked at.
constexpr std::chrono::milliseconds kFirstLook{20};
constexpr std::chrono::milliseconds kLookEvery{40};

}  // namespace

Speaker::Output soundOutput(Speaker::Output wanted) {
  if (wanted == Speaker::Output::kDevice && !descriptorsToSpare(kSoundDescriptors)) {
    return Speaker::Output::kNone;
  }
  return wanted;
}

Speaker::Speaker(Output output, const CueClock& clock) : clock_(clock) {
  if (output == Output::kDevice) out_.emplace("default");
}

bool Speaker::sound(unsigned hz, MachineTime at) {
  int divisor = timerDivisor(hz);
  if (divisor == 0) {
    nosound(at);
    return false;
  }
  bool starts = !inCue_ && divisor_ == 0;
  divisor_ = divisor;
  if (starts) {
    ++cue_;
    inCue_ = true;
    resolved_ = false;
    cueStarted_ = clock_.clockNow();
  }
  if (out_) out_->event(cue_, {at, divisor});
  return starts && !out_ && ring();
}

void Speaker::nosound(MachineTime at) {
  divisor_ = 0;
  if (out_ && cue_ > 0) out_->event(cue_, {at, 0});
}

void Speaker::hold(MachineTime until) {
  if (out_ && divisor_ != 0 && cue_ > 0) out_->hold(cue_, until);
}

void Speaker::endCue() {
  if (!inCue_) return;
  inCue_ = false;
  if (out_) out_->endCue(cue_);
}

bool Speaker::ring() {
  resolved_ = true;
  return true;
}

std::optional<MachineTime> Speaker::nextCheck() const {
  if (resolved_ || !out_) return std::nullopt;
  MachineTime first = cueStarted_ + kFirstLook;
  MachineTime now = clock_.clockNow();
  return now < first ? first : now + kLookEvery;
}

bool Speaker::check() {
  if (resolved_ || !out_) return false;
  switch (out_->cue(cue_, clock_.realAt(cueStarted_), clock_.realNow())) {
    case AudioOut::Cue::kPlaying:
      return false;
    case AudioOut::Cue::kPlayed:
      resolved_ = true;
      return false;
    case AudioOut::Cue::kFailed:
      return ring();
  }
  return false;
}

void Speaker::suspend() {
  if (out_) out_->suspend();
}

void Speaker::resume() {
  if (out_) out_->resume();
}

}  // namespace pc
