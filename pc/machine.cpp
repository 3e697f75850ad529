#include "pc/machine.hpp"

#include <poll.h>
#include <signal.h>
#include <unistd.h>

#include <cerrno>
#include <memory>
#include <string>

#include "pc/bios/command.hpp"
#include "pc/display/notice_view.hpp"
#include "pc/process/process_setup.hpp"

namespace pc {

namespace {

std::unique_ptr<Machine>& slot() {
  static std::unique_ptr<Machine> machine;
  return machine;
}

Machine* current = nullptr;  // the one machine alive, if any

// The kernel wakes a sleeper a fraction of a millisecond late; over seven slide steps
// that adds up. A delay sleeps to this much before its end and spins the rest.
constexpr std::chrono::microseconds kWakeEarly{500};
// How far a cue may run ahead of the clock: the longest cue with room to spare.
constexpr std::chrono::seconds kRunAhead{1};

// How long ppoll may sleep to wake at `until`: to the nanosecond, since a delay
// rounded up to whole milliseconds would end late by up to one.
timespec pollTimeout(Clock::time_point now, Clock::time_point until) {
  auto left = std::chrono::duration_cast<std::chrono::nanoseconds>(until - now);
  if (left < std::chrono::nanoseconds::zero()) left = {};
  if (left > std::chrono::seconds(60)) left = std::chrono::seconds(60);
  return {static_cast<time_t>(left.count() / 1'000'000'000),
          static_cast<long>(left.count() % 1'000'000'000)};
}

}  // namespace

Machine& Machine::get(const MachineOptions& options) {
  if (current == nullptr) slot() = std::make_unique<Machine>(options);
  return *current;
}

Machine::Machine(const MachineOptions& options)
    : options_(options),
      painter_(readTerminalCaps()),
      stdin_([this](std::string& append) { return refill(append); }),
      stdinClosed_(options.terminal && parkClosedStandardDescriptors()),
      session_(options.terminal),
      stdinFd_(stdinClosed_ && options.stdinFd == 0 ? -1 : options.stdinFd) {
  wakeOnTime();
  session_.useModes(terminalModes(painter_.caps()));
  if (options_.audio == Speaker::Output::kDevice && !descriptorsToSpare(kSoundDescriptors)) {
    options_.audio = Speaker::Output::kNone;
  }
  current = this;
}

Machine::~Machine() {
  if (speaker_) catchUp();
  if (current == this) current = nullptr;
  paint();
  session_.end();
}

Clock::time_point Machine::now() const {
  if (aheadUntil_) return *aheadUntil_;
  return clockNow();
}

Clock::time_point Machine::clockNow() const {
  if (options_.virtualClock) return virtualNow_;
  return Clock::now() - stoppedTotal_;
}

void Machine::begin() {
  if (begun_) return;
  begun_ = true;
  // The sound device opens now, in the background, at the first use of a device.
  speaker_.emplace(options_.audio, options_.speakerObserver);
  session_.start();
  if (session_.awaitsReport()) {
    decoder_.expectCursorReport();
    painter_.useWorkArounds(kUntilKnown);
  }
  showView();
}

void Machine::paint() {
  // While the size is changing, the repaint for the last size is all that will count.
  if (session_.view() != TerminalSession::View::kScreen || session_.resizePending()) return;
  out_.clear();
  painter_.holdNonAscii(session_.awaitsReport());
  painter_.paint(video_, session_.visibleRows(), out_);
  session_.send(out_);
}

// After a change of size or a set-up: the whole screen, or a notice in its place.
void Machine::showView() {
  if (session_.view() != TerminalSession::View::kNothing) {
    painter_.setColumns(session_.size().columns);
    painter_.setRows(session_.size().rows);
  }
  out_.clear();
  switch (session_.view()) {
    case TerminalSession::View::kScreen:
      painter_.invalidate();  // the next paint sends everything
      return;
    case TerminalSession::View::kTooSmall:
      paintNotice(options_.notices.tooSmall);
      break;
    case TerminalSession::View::kNotUtf8:
      paintNotice(options_.notices.notUtf8);
      break;
    case TerminalSession::View::kNothing:
      return;
  }
  session_.send(out_);
}

void Machine::paintNotice(NoticeWordings wordings) {
  TerminalSize size = session_.size();
  painter_.paintNotice(noticeView(wordings, size.columns, size.rows), out_);
}

void Machine::waitOnce(std::optional<Clock::time_point> deadline, bool wantStdin) {
  // Signals noted while the machine worked (a paint's wait for room) come first.
  handleSignals();
  pollfd fds[2];
  nfds_t n = 0;
  int ttyAt = -1, stdinAt = -1;
  if (!waitBroken_ && session_.inputFd() >= 0) {
    fds[n] = {session_.inputFd(), POLLIN, 0};
    ttyAt = static_cast<int>(n++);
  }
  if (!waitBroken_ && wantStdin && stdinFd_ >= 0) {
    fds[n] = {stdinFd_, POLLIN, 0};
    stdinAt = static_cast<int>(n++);
  }
  Clock::time_point t = clockNow();
  std::optional<Clock::time_point> wake = deadline;
  if (deadline) wake = *deadline - t > kWakeEarly ? *deadline - kWakeEarly : t;
  auto wakeBy = [&wake](Clock::time_point at) {
    if (!wake || at < *wake) wake = at;
  };
  if (decoder_.pending()) wakeBy(escapeDeadline_);
  if (session_.awaitsReport()) wakeBy(session_.reportDue() - stoppedTotal_);
  if (session_.resizePending()) wakeBy(session_.resizeDue() - stoppedTotal_);
  // A cue's device is looked at until it has played the cue or failed, also past the cue's
  // time: a stall late in the cue shows only after it.
  if (speaker_) {
    if (auto check = speaker_->nextCheck()) wakeBy(*check - stoppedTotal_);
  }
  if (options_.virtualClock) wake = t;
  // Nothing left to wait for (the terminal went away while the signals were handled): the
  // caller looks again rather than sleeping until some signal comes.
  if (n == 0 && !wake) return;
  timespec timeout{};
  if (wake) timeout = pollTimeout(t, *wake);
  int ready = ::ppoll(fds, n, wake ? &timeout : nullptr, session_.waitMask());
  if (ready < 0 && errno != EINTR && errno != EAGAIN) {
    // A wait that cannot work (a descriptor limit lowered under us): no key or
    // line can come any more, and from now on waits only sleep.
    waitBroken_ = true;
  }
  if (options_.virtualClock && ready == 0 && deadline && *deadline > virtualNow_) {
    virtualNow_ = *deadline;
  }
  // Input that is always ready makes ppoll return before a pending signal gets through:
  // the signals are taken on every pass, and one that ends the program ends it before
  // any more input is read.
  handleSignals();
  if (session_.resizeSettled()) {
    showView();
    paint();
  }
  if (ready > 0 && ttyAt >= 0 && fds[ttyAt].revents) readTerminal();
  if (decoder_.pending() && clockNow() >= escapeDeadline_) decoder_.expire(keys_);
  if (session_.awaitsReport() && Clock::now() >= session_.reportDue()) {
    session_.reportOverdue();  // UTF-8 is assumed
    decoder_.stopExpectingCursorReport();
    knowTerminal();
    paint();  // what was held back
  }
  if (ready > 0 && stdinAt >= 0 && fds[stdinAt].revents) stdinReady_ = true;
  if (speaker_ && speaker_->check(Clock::now())) ringBell();
}

void Machine::readTerminal() {
  std::uint8_t buf[256];
  ssize_t n = ::read(session_.inputFd(), buf, sizeof buf);
  if (n <= 0) {
    if (n == 0 || (errno != EINTR && errno != EAGAIN))
      session_.hungUp();  // no key can come any more
    return;
  }
  // Signal keys read as bytes raise their signal, which the wait lets through as any other.
  std::size_t kept = 0;
  for (ssize_t i = 0; i < n; ++i) {
    std::optional<int> sig = session_.signalKey(buf[i]);
    if (!sig) {
      buf[kept++] = buf[i];
    } else if (*sig != 0) {
      ::raise(*sig);
    }
  }
  if (kept == 0) return;
  decoder_.feed(std::span<const std::uint8_t>(buf, kept), keys_);
  if (decoder_.pending()) {
    escapeDeadline_ = clockNow() + (decoder_.holdsAnswer() ? kAnswerTimeout : kEscapeTimeout);
  }
  if (auto report = decoder_.takeCursorReport()) {
    TerminalSession::View before = session_.view();
    session_.cursorReport(report->row, report->column);
    knowTerminal();
    if (session_.view() != before) showView();
    paint();  // what was held back
  }
}

// The terminal has answered who it is, or will not: what its family gets, from now on.
void Machine::knowTerminal() {
  painter_.useWorkArounds(session_.identified(decoder_.answers(), painter_.caps()));
}

void Machine::handleSignals() {
  session_.takeSignals();
  while (auto sig = session_.nextSignal()) {
    switch (*sig) {
      case SIGWINCH:
        session_.resized();  // repainted once the burst has settled
        break;
      case SIGTSTP:
        suspend();
        break;
      case SIGCONT:
        // Stopped and continued by someone else: the shell may have changed the modes.
        session_.reapply();
        showView();
        paint();
        break;
      default:
        dieBy(*sig);
    }
  }
}

void Machine::suspend() {
  if (speaker_) speaker_->suspend();
  paint();
  Clock::time_point stoppedAt = Clock::now();
  session_.stopHere();
  stoppedTotal_ += Clock::now() - stoppedAt;
  showView();
  paint();
  if (speaker_) speaker_->resume();
}

void Machine::dieBy(int sig) {
  session_.end();
  SignalEvents::dieBy(sig);
}

// A delay while a tone sounds is part of a cue, and nothing is drawn or read until the cue
// is over: the machine runs on ahead of the clock instead of waiting, so the speaker knows
// the whole cue at its start and can write it ahead (a beep is one tone, a tune a few). The
// clock catches up at the program's next wait of any other kind, or at a delay that would
// show a change on the screen, so everything seen and read keeps its time.
void Machine::delay(Clock::duration d) {
  begin();
  if (speaker_->on() && !options_.virtualClock) {
    bool shows = session_.view() == TerminalSession::View::kScreen &&
                 painter_.wouldPaint(video_, session_.visibleRows());
    if (!aheadUntil_ || shows) {
      Clock::time_point at = now();
      catchUp(false);
      paint();
      aheadUntil_ = at;
    }
    Clock::time_point until = now() + d;
    speaker_->hold(until);
    aheadUntil_ = until;
    // Never more than a cue's worth ahead.
    while (*aheadUntil_ - clockNow() > kRunAhead) waitOnce(*aheadUntil_ - kRunAhead, false);
    return;
  }
  catchUp();
  paint();
  showWhatIsHeld();
  Clock::time_point deadline = now() + d;
  while (now() < deadline) waitOnce(deadline, false);
}

// A pause the user is meant to see runs from the moment its screen has gone to the terminal:
// rows held back until the terminal says it decodes UTF-8 go with its answer (or the end of
// the wait for it), however long that takes.
void Machine::showWhatIsHeld() {
  while (session_.awaitsReport() && session_.view() == TerminalSession::View::kScreen &&
         painter_.heldBack() && !waitBroken_) {
    waitOnce(std::nullopt, false);
  }
}

void Machine::catchUp(bool endsCue) {
  if (!speaker_) return;
  if (endsCue) speaker_->endCue();
  while (aheadUntil_ && clockNow() < *aheadUntil_) waitOnce(*aheadUntil_, false);
  aheadUntil_.reset();
}

// The bell alone: what else changed on the screen waits for the cue's end.
void Machine::ringBell() {
  out_.clear();
  painter_.ringBell(out_);
  session_.send(out_);
}

int Machine::getKey() {
  const int key = nextKey();
  // An extended key is 0 and then its scan code, which is no character of its own.
  scanCodeNext_ = !scanCodeNext_ && key == 0;
  return key;
}

int Machine::nextKey() {
  begin();
  catchUp();
  if (session_.keySource() == TerminalSession::KeySource::kStandardInput) return stdin_.get();
  // Keys already typed are taken without painting in between, as the PC would.
  while (keys_.empty()) {
    if (session_.inputFd() < 0 || waitBroken_) return -1;
    paint();
    waitOnce(std::nullopt, false);
  }
  return keys_.pop();
}

bool Machine::refill(std::string& append) {
  catchUp();
  if (!lineInput_) {
    begin();
    lineInput_ = session_.linesTyped(stdinFd_);
  }
  return *lineInput_ ? refillLine(append) : refillStream(append);
}

bool Machine::refillLine(std::string& append) {
  // A scan code left by a key read before (the one that ended the intro) is not typed text.
  editor_.start(video_, scanCodeNext_);
  for (;;) {
    int key = getKey();
    if (key < 0) return false;
    LineEditor::Step step = editor_.feed(static_cast<std::uint8_t>(key), video_);
    if (editor_.takeBell()) painter_.bell();
    if (step == LineEditor::Step::kLine) {
      append += editor_.takeLine();
      return true;
    }
    if (step == LineEditor::Step::kEndOfInput) return false;
  }
}

bool Machine::refillStream(std::string& append) {
  if (stdinFd_ < 0) return false;
  for (;;) {
    if (!stdinReady_) {
      if (waitBroken_) return false;
      paint();
      waitOnce(std::nullopt, true);
      continue;
    }
    stdinReady_ = false;
    char buf[4096];
    ssize_t n = ::read(stdinFd_, buf, sizeof buf);
    if (n > 0) {
      append.append(buf, static_cast<size_t>(n));
      return true;
    }
    if (n < 0 && (errno == EINTR || errno == EAGAIN)) continue;
    return false;
  }
}

void Machine::sound(unsigned hz) {
  begin();
  // A cue's time stands at its first tone and moves on only by its delays.
  if (!options_.virtualClock && !aheadUntil_ && timerDivisor(hz) != 0) aheadUntil_ = now();
  if (speaker_->sound(hz, now())) painter_.bell();
}

void Machine::nosound() {
  begin();
  speaker_->nosound(now());
}

int Machine::run(const char* command) {
  catchUp();
  return interpret(command);
}

}  // namespace pc
