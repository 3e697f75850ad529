/*
 * Groups tone calls into numbered cues, hands their events to the audio device and keeps those
 * whose outcome is still open in waiting_. sound() opens a cue; nextCheck() and wakeFd() tell the
 * caller when to look, and check() then settles cues and returns the bells due. toDevice_ is fixed
 * as a cue starts, so its events all go the same way.
 */
#include "pc/sound/speaker.hpp"

#include <algorithm>

#include "pc/process/process_setup.hpp"

namespace pc {

Speaker::Output soundOutput(Speaker::Output wanted) {
  if (wanted == Speaker::Output::kDevice && !descriptorsToSpare(kSoundDescriptors)) {
    return Speaker::Output::kNone;
  }
  return wanted;
}

Speaker::Speaker(Output output, const CueClock& clock) : clock_(clock) {
  if (output == Output::kDevice) out_.emplace("default");
}

void Speaker::sound(unsigned hz, MachineTime at) {
  int divisor = timerDivisor(hz);
  if (divisor == 0) {
    nosound(at);
    return;
  }
  // After endCue() with the tone still sounding, divisor_ is not 0, so a new pitch stays in the
  // old cue.
  bool starts = !inCue_ && divisor_ == 0;
  divisor_ = divisor;
  if (starts) {
    ++cue_;
    inCue_ = true;
    toDevice_ = out_ && !out_->givenUp();
    endSent_ = false;
    waiting_.push_back({cue_, at, !toDevice_});
  }
  if (toDevice_) out_->event(cue_, {at, divisor});
}

void Speaker::nosound(MachineTime at) {
  divisor_ = 0;
  // toDevice_ outlasts endCue(), so turning off a tone that is still sounding reaches its cue.
  if (toDevice_) out_->event(cue_, {at, 0});
}

void Speaker::hold(MachineTime until) {
  if (toDevice_ && divisor_ != 0) out_->hold(cue_, until);
}

void Speaker::endCue() {
  inCue_ = false;
  // Tests endSent_, not inCue_: separate() clears inCue_ without telling the device.
  if (toDevice_ && !endSent_) out_->endCue(cue_);
  endSent_ = true;
}

void Speaker::separate() {
  if (divisor_ == 0) inCue_ = false;
}

MachineTime Speaker::dueOf(const Waiting& w) const {
  if (w.unplayable) return w.start;
  // Only a cue given to the device gets here, so out_ is set.
  switch (out_->cue(w.cue)) {
    case AudioOut::Cue::kPending:
      return w.start + out_->startLimit();
    case AudioOut::Cue::kHeard:
      // The stall limit runs in real time, as check() measures it, so its end is converted to
      // machine time.
      return std::max(w.start, clock_.machineAt(out_->progressAt() + out_->stallLimit()));
    case AudioOut::Cue::kPlayed:
    case AudioOut::Cue::kFailed:
      return w.start;
  }
  return w.start;
}

std::optional<MachineTime> Speaker::nextCheck() const {
  std::optional<MachineTime> next;
  for (const Waiting& w : waiting_) {
    MachineTime due = dueOf(w);
    if (!next || due < *next) next = due;
  }
  return next;
}

int Speaker::wakeFd() const { return out_ && !waiting_.empty() ? out_->failureFd() : -1; }

int Speaker::check() {
  if (out_) out_->takeFailures();
  MachineTime now = clock_.clockNow();
  int bells = 0;
  std::erase_if(waiting_, [&](const Waiting& w) {
    if (w.unplayable) {
      bells += now >= w.start;
      return now >= w.start;
    }
    AudioOut::Cue fate = out_->cue(w.cue);
    if (fate == AudioOut::Cue::kPending && now >= w.start + out_->startLimit()) {
      out_->giveUp(w.cue, AudioOut::Cue::kPending);
    } else if (fate == AudioOut::Cue::kHeard &&
               clock_.realNow() - out_->progressAt() >= out_->stallLimit()) {
      out_->giveUp(w.cue, AudioOut::Cue::kHeard);
    }
    // Read again because giveUp() may have changed it: a cue given up just above can ring in this
    // same pass.
    fate = out_->cue(w.cue);
    if (fate == AudioOut::Cue::kPlayed) return true;
    // A cue the device gave up before its time (it failed ahead, on the cue before) rings when
    // its time has come.
    if (fate == AudioOut::Cue::kFailed && now >= w.start) {
      ++bells;
      return true;
    }
    return false;
  });
  return bells;
}

void Speaker::suspend() {
  if (out_) out_->suspend();
}

void Speaker::resume() {
  if (out_) out_->resume();
}

}  // namespace pc
