/*
 * Records each tone change, passes it to the audio side if there is one, and tells the caller when
 * the terminal bell must ring. divisor_ and silentSince_ carry the state that decides the bell.
 * tones_ and out_ are set together or not at all, so a check on one covers both.
 */
#include "pc/speaker.hpp"

#include <algorithm>

namespace pc {

Speaker::Speaker(Output output) {
  if (output == Output::kNone) return;
  tones_ = std::make_shared<ToneStream>(kSampleRate, kToneLead);
  out_.emplace(tones_);
}

Speaker::~Speaker() = default;

bool Speaker::sound(unsigned hz, Clock::time_point now) {
  int divisor = timerDivisor(hz);
  if (divisor == 0) {
    nosound(now);
    return false;
  }
  // Turned off at 1000 ms, a tone at 1299 ms does not count as following silence; one at 1300 ms
  // does.
  bool afterSilence = divisor_ == 0 && (!silentSince_ || now - *silentSince_ >= kBellSilence);
  bool ring = afterSilence && !deviceWorking();
  divisor_ = divisor;
  record({now, divisor});
  return ring;
}

void Speaker::nosound(Clock::time_point now) {
  // A repeated nosound() must not restart the silence being measured.
  if (divisor_ != 0) silentSince_ = now;
  divisor_ = 0;
  record({now, 0});
}

void Speaker::record(ToneEvent event) {
  history_.push_back(event);
  if (history_.size() > kHistory) history_.pop_front();
  if (!tones_) return;
  // Posted first, so the event is already in the stream when notify() is called.
  tones_->post(event);
  out_->notify(event);
}

void Speaker::suspend() {
  if (out_) out_->suspend();
}

void Speaker::resume() {
  if (out_) out_->resume();
}

bool Speaker::deviceWorking() const { return out_ && out_->working(); }

AudioOut::State Speaker::deviceState() const {
  return out_ ? out_->state() : AudioOut::State::kFailed;
}

std::vector<ToneEvent> Speaker::recentEvents() const { return {history_.begin(), history_.end()}; }

std::optional<Clock::time_point> Speaker::renderedAt(Clock::time_point at) const {
  if (!tones_) return std::nullopt;
  ToneStream::Rendered next;
  while (tones_->nextRendered(next)) {
    rendered_.push_back(next);
    if (rendered_.size() > kHistory) rendered_.pop_front();
  }
  // Searched from the newest, so among equal times the latest rendered is found.
  auto found = std::find_if(rendered_.rbegin(), rendered_.rend(),
                            [&](const ToneStream::Rendered& r) { return r.at == at; });
  if (found == rendered_.rend()) return std::nullopt;
  return found->renderedAt;
}

}  // namespace pc
