#include "pc/terminal/terminal_session.hpp"

#include <unistd.h>

#include <algorithm>
#include <utility>

namespace pc {

TerminalSession::TerminalSession(bool useTerminal) {
  if (!useTerminal) return;
  auto tty = Terminal::open();
  if (!tty) return;
  term_.emplace(std::move(*tty));
  environment_ = IdentityEnvironment::ofProcess();
  signals_.emplace();
  term_->waitWith(&*signals_);
  SignalEvents::recordCrashRestore(term_->fd(), term_->saved(), TerminalModes{}.restore,
                                   term_->sharedFlags());
}

void TerminalSession::useModes(const TerminalModes& modes) {
  if (!term_) return;
  term_->useModes(modes);
  SignalEvents::recordCrashRestore(term_->fd(), term_->saved(), modes.restore,
                                   term_->sharedFlags());
  if (term_->active()) SignalEvents::armCrashRestore(true);
}

const WorkArounds& TerminalSession::identified(const TerminalAnswers& answers,
                                               const TerminalCaps& caps) {
  const WorkArounds& workArounds = workAroundsFor(identify(answers, environment_));
  useModes(terminalModes(caps, workArounds));
  send(workArounds.setup);
  return workArounds;
}

TerminalSession::~TerminalSession() { end(); }

bool TerminalSession::linesTyped(int fd) const { return term_ && fd >= 0 && ::isatty(fd); }

void TerminalSession::setUp() {
  if (!toForeground()) return;
  term_->setUp();
  SignalEvents::armCrashRestore(true);
  readSize();
}

// Set-up happens in the foreground only: from the background, changing the modes stops
// the job (SIGTTOU), and a job stopped inside that call could not act on the signal that
// is to end it (a shell's kill sends it, then SIGCONT). So the job stops itself, and on
// every continue looks at ending signals first. False when one has come.
bool TerminalSession::toForeground() {
  for (;;) {
    signals_->takePending();
    if (signals_->endPending()) return false;
    if (term_->foreground()) return true;
    // SIGTTOU ignored, or an orphaned process group: the terminal takes what comes or
    // refuses it (EIO), but never stops us.
    if (!signals_->stopHere(SIGTTOU)) return true;
  }
}

void TerminalSession::restore() {
  SignalEvents::armCrashRestore(false);
  term_->restore();
}

void TerminalSession::start() {
  if (started_ || !term_) return;
  started_ = true;
  setUp();
  send(kUtf8Probe);
  reportDue_ = Clock::now() + kUtf8ProbeTimeout;
}

void TerminalSession::pause() {
  if (!live()) return;
  restore();
  paused_ = true;
}

void TerminalSession::resume() {
  if (!std::exchange(paused_, false) || gone_) return;
  setUp();
}

void TerminalSession::reapply() {
  if (live()) setUp();
}

void TerminalSession::stopHere() {
  if (!signals_) return;
  pause();
  signals_->stopHere();
  // Continued, or never stopped: an orphaned process group ignores the stop.
  resume();
}

void TerminalSession::end() {
  if (!term_) return;
  restore();
  if (signals_ && signals_->endPending()) {
    if (auto sig = signals_->next()) SignalEvents::dieBy(*sig);
  }
}

TerminalSession::View TerminalSession::view() const {
  if (!live()) return View::kNothing;
  if (size_.columns < kColumns || size_.rows < kRows - 1) return View::kTooSmall;
  if (!utf8_) return View::kNotUtf8;
  return View::kScreen;
}

void TerminalSession::readSize() {
  if (!term_) return;
  size_ = term_->size();
  visibleRows_ = size_.rows >= kRows ? kRows : kRows - 1;
}

void TerminalSession::send(std::string_view bytes) {
  if (bytes.empty() || !live()) return;
  if (term_->write(bytes) == Terminal::Written::kGone) gone_ = true;
}

void TerminalSession::resized() {
  Clock::time_point now = Clock::now();
  if (!resizeDue_) resizeLatest_ = now + kResizeLatest;
  resizeDue_ = std::min(now + kResizeSettle, resizeLatest_);
}

bool TerminalSession::resizeSettled() {
  if (!resizeDue_ || Clock::now() < *resizeDue_) return false;
  resizeDue_.reset();
  readSize();
  return true;
}

int TerminalSession::inputFd() const { return live() ? term_->fd() : -1; }

void TerminalSession::cursorReport(int row, int column) {
  if (!reportDue_ || row != kUtf8ProbeRow) return;
  reportDue_.reset();
  utf8_ = column == 2;
}

void TerminalSession::takeSignals() {
  if (signals_) signals_->takePending();
}

std::optional<int> TerminalSession::nextSignal() {
  if (!signals_) return std::nullopt;
  return signals_->next();
}

}  // namespace pc
