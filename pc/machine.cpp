#include "pc/machine.hpp"

#include <poll.h>
#include <signal.h>
#include <unistd.h>

#include <cerrno>
#include <memory>
#include <string>

#include "pc/bios/command.hpp"
#include "pc/display/notice_view.hpp"

namespace pc {

namespace {

std::unique_ptr<Machine>& slot() {
  static std::unique_ptr<Machine> machine;
  return machine;
}

Machine* current = nullptr;  // the one machine alive, if any

// How far a cue may run ahead of the clock: the longest cue with room to spare.
constexpr std::chrono::seconds kRunAhead{1};

// ppoll's timeout for a sleep of `span`: to the nanosecond, since a delay rounded up to whole
// milliseconds would end late by up to one.
timespec pollTimeout(Clock::duration span) {
  auto left = std::chrono::duration_cast<std::chrono::nanoseconds>(span);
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
      time_(options.time != nullptr ? *options.time : realTime()),
      session_(options.terminal),
      painter_(readTerminalCaps()),
      stdin_([this](std::string& append) { return refill(append); }),
      stdinReader_(setUp_.stdinClosed() && options.stdinFd == 0 ? -1 : options.stdinFd),
      cue_(time_),
      audio_(soundOutput(options.audio)) {
  session_.useModes(terminalModes(painter_.caps()));
  current = this;
}

Machine::~Machine() {
  if (speaker_) catchUp();
  if (current == this) current = nullptr;
  paint();
  session_.end();
}

void Machine::begin() {
  if (begun_) return;
  begun_ = true;
  // The sound device is tried and opened now, in the background, at the first use of a device,
  // and the child that tries it first (sound_probe.hpp) is made before the terminal is set up.
  speaker_.emplace(audio_, cue_);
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
  pollfd fds[3];
  nfds_t n = 0;
  int ttyAt = -1, stdinAt = -1;
  if (!waitBroken_ && session_.inputFd() >= 0) {
    fds[n] = {session_.inputFd(), POLLIN, 0};
    ttyAt = static_cast<int>(n++);
  }
  if (!waitBroken_ && wantStdin && stdinReader_.fd() >= 0) {
    fds[n] = {stdinReader_.fd(), POLLIN, 0};
    stdinAt = static_cast<int>(n++);
  }
  // The audio thread says at once when the device gives a cue up.
  if (!waitBroken_ && speaker_ && speaker_->wakeFd() >= 0)
    fds[n++] = {speaker_->wakeFd(), POLLIN, 0};
  // How long to sleep: until the deadline as the time source has it, or a moment that comes
  // sooner.
  std::optional<Clock::duration> sleep;
  if (deadline) sleep = time_.sleepToward(*deadline);
  Clock::time_point t = time_.now();
  auto wakeBy = [&](Clock::time_point at) {
    Clock::duration span = std::max(at - t, Clock::duration::zero());
    if (!sleep || span < *sleep) sleep = span;
  };
  if (decoder_.pending()) wakeBy(escapeDeadline_);
  if (session_.awaitsReport()) wakeBy(session_.reportDue());
  if (session_.resizePending()) wakeBy(session_.resizeDue());
  // A cue is looked at until its device has played it or it rang, also past the cue's time: a
  // stall late in the cue shows only after it.
  if (speaker_) {
    if (auto check = speaker_->nextCheck()) wakeBy(cue_.realAt(*check));
  }
  // Nothing left to wait for (the terminal went away while the signals were handled): the
  // caller looks again rather than sleeping until some signal comes.
  if (n == 0 && !sleep) return;
  timespec timeout{};
  if (sleep) timeout = pollTimeout(*sleep);
  int ready = ::ppoll(fds, n, sleep ? &timeout : nullptr, session_.waitMask());
  if (ready < 0 && errno != EINTR && errno != EAGAIN) {
    // A wait that cannot work (a descriptor limit lowered under us): no key or
    // line can come any more, and from now on waits only sleep.
    waitBroken_ = true;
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
  if (decoder_.pending() && time_.now() >= escapeDeadline_) decoder_.expire(keys_);
  if (session_.awaitsReport() && time_.now() >= session_.reportDue()) {
    session_.reportOverdue();  // UTF-8 is assumed
    decoder_.stopExpectingCursorReport();
    knowTerminal();
    paint();  // what was held back
  }
  if (ready > 0 && stdinAt >= 0 && fds[stdinAt].revents) stdinReader_.readyToRead();
  if (speaker_) ringBells(speaker_->check());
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
    escapeDeadline_ = time_.now() + (decoder_.holdsAnswer() ? kAnswerTimeout : kEscapeTimeout);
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
  Clock::time_point stoppedAt = time_.now();
  session_.stopHere();
  cue_.stopped(time_.now() - stoppedAt);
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
void Machine::delay(MachineClock::duration d) {
  begin();
  if (speaker_->on()) {
    MachineTime at = now();
    MachineTime until = at + d;
    // The speaker knows the delay before anything waits: the device goes on without a gap.
    speaker_->hold(until);
    bool shows = session_.view() == TerminalSession::View::kScreen &&
                 painter_.wouldPaint(video_, session_.visibleRows());
    if (!cue_.ahead() || shows) {
      cue_.runAhead(at);
      catchUp(false);
      paint();
    }
    cue_.runAhead(until);
    // Never more than a cue's worth ahead.
    while (until - cue_.clockNow() > kRunAhead) waitOnce(cue_.realAt(until - kRunAhead), false);
    return;
  }
  catchUp();
  paint();
  showWhatIsHeld();
  MachineTime deadline = now() + d;
  while (now() < deadline) waitOnce(cue_.realAt(deadline), false);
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
  while (cue_.ahead() && cue_.clockNow() < *cue_.ahead()) {
    waitOnce(cue_.realAt(*cue_.ahead()), false);
  }
  cue_.caughtUp();
}

// The bell alone, once for each cue: what else changed on the screen waits for the cue's end.
void Machine::ringBells(int count) {
  if (count <= 0) return;
  out_.clear();
  for (int i = 0; i < count; ++i) painter_.ringBell(out_);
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
  if (session_.keySource() == TerminalSession::KeySource::kStandardInput) return stdin_.get();
  // A key typed already is no wait: a cue that ran ahead goes on, and the next one follows it
  // without a gap. Only when none is there does the clock catch up.
  if (keys_.empty() && session_.inputFd() >= 0 && !waitBroken_) waitOnce(time_.now(), false);
  if (keys_.empty()) catchUp();
  // Keys already typed are taken without painting in between, as the PC would.
  while (keys_.empty()) {
    if (session_.inputFd() < 0 || waitBroken_) return -1;
    paint();
    waitOnce(std::nullopt, false);
  }
  return keys_.pop();
}

bool Machine::refill(std::string& append) {
  if (!lineInput_) {
    begin();
    lineInput_ = session_.linesTyped(stdinReader_.fd());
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
  // What has come already is taken at once, as a key typed already is; for more, the clock
  // catches up first.
  if (stdinReader_.fd() >= 0 && !waitBroken_) waitOnce(time_.now(), true);
  for (;;) {
    switch (stdinReader_.read(append)) {
      case StdinReader::Read::kData:
        return true;
      case StdinReader::Read::kEnd:
        return false;
      case StdinReader::Read::kWait:
        if (waitBroken_) return false;
        catchUp();
        paint();
        waitOnce(std::nullopt, true);
        break;
    }
  }
}

void Machine::sound(unsigned hz) {
  begin();
  // A cue's time stands at its first tone and moves on only by its delays.
  if (!cue_.ahead() && timerDivisor(hz) != 0) cue_.runAhead(now());
  speaker_->sound(hz, now());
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
