#include "pc/sound/speaker.hpp"

namespace pc {

namespace {

// How soon after a cue's start, and then how often, the device's progress is looked at.
constexpr std::chrono::milliseconds kFirstLook{20};
constexpr std::chrono::milliseconds kLookEvery{40};

}  // namespace

Speaker::Speaker(Output output, SpeakerObserver* observer) : observer_(observer) {
  if (output == Output::kDevice) out_.emplace("default", observer);
}

bool Speaker::sound(unsigned hz, Clock::time_point at) {
  int divisor = timerDivisor(hz);
  if (divisor == 0) {
    nosound(at);
    return false;
  }
  bool starts = !inCue_ && divisor_ == 0;
  divisor_ = divisor;
  if (observer_ != nullptr) observer_->toneEvent({at, divisor});
  if (starts) {
    ++cue_;
    inCue_ = true;
    resolved_ = false;
    cueStarted_ = Clock::now();
  }
  if (out_) out_->event(cue_, {at, divisor});
  return starts && !out_ && ring();
}

void Speaker::nosound(Clock::time_point at) {
  divisor_ = 0;
  if (observer_ != nullptr) observer_->toneEvent({at, 0});
  if (out_ && cue_ > 0) out_->event(cue_, {at, 0});
}

void Speaker::hold(Clock::time_point until) {
  if (out_ && divisor_ != 0 && cue_ > 0) out_->hold(cue_, until);
}

void Speaker::endCue() {
  if (!inCue_) return;
  inCue_ = false;
  if (out_) out_->endCue(cue_);
}

bool Speaker::ring() {
  resolved_ = true;
  if (observer_ != nullptr) observer_->bellRung(cue_);
  return true;
}

std::optional<Clock::time_point> Speaker::nextCheck() const {
  if (resolved_ || !out_) return std::nullopt;
  Clock::time_point first = cueStarted_ + kFirstLook;
  Clock::time_point now = Clock::now();
  return now < first ? first : now + kLookEvery;
}

bool Speaker::check(Clock::time_point now) {
  if (resolved_ || !out_) return false;
  switch (out_->cue(cue_, cueStarted_, now)) {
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
  stoppedAt_ = Clock::now();
  if (out_) out_->suspend();
}

void Speaker::resume() {
  cueStarted_ += Clock::now() - stoppedAt_;  // the time stopped does not count against a start
  if (out_) out_->resume();
}

}  // namespace pc
