#include "pc/machine.hpp"

#include <fcntl.h>
#include <poll.h>
#include <sys/prctl.h>
#include <signal.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <memory>
#include <utility>

#include "pc/command.hpp"

namespace pc {

namespace {

std::unique_ptr<Machine>& slot() {
  static std::unique_ptr<Machine> machine;
  return machine;
}

// A closed standard descriptor would be taken by the next open(), and the
// terminal could end up read as standard input: park /dev/null there instead.
bool keepStandardDescriptor(int fd) {
  if (::fcntl(fd, F_GETFD) != -1) return true;
  int null_fd = ::open("/dev/null", O_RDWR);
  if (null_fd >= 0 && null_fd != fd) ::close(null_fd);
  return false;
}

// How long poll may sleep to wake at `until`: to the nanosecond, since a delay
// rounded up to whole milliseconds would end late by up to one.
constexpr std::chrono::microseconds kWakeEarly{500};

timespec pollTimeout(Clock::time_point now, Clock::time_point until) {
  auto left = std::chrono::duration_cast<std::chrono::nanoseconds>(until - now);
  if (left < std::chrono::nanoseconds::zero()) left = {};
  if (left > std::chrono::seconds(60)) left = std::chrono::seconds(60);
  return {static_cast<time_t>(left.count() / 1'000'000'000),
          static_cast<long>(left.count() % 1'000'000'000)};
}
}  // namespace

Machine& Machine::get() {
  if (!slot()) slot() = std::make_unique<Machine>(MachineOptions{});
  return *slot();
}

Machine& Machine::boot(const MachineOptions& options) {
  slot().reset();
  slot() = std::make_unique<Machine>(options);
  return *slot();
}

Machine::Machine(const MachineOptions& options)
    : options_(options),
      painter_(capsFromTerminfo(std::getenv("TERM"), std::getenv("COLORTERM"),
                                std::getenv("TMUX") != nullptr)),
      stdin_([this](std::string& append) { return refill(append); }),
      stdin_fd_(options.stdinFd) {
  // Wake from a delay when it ends, not up to the kernel's default slack later:
  // seven slide steps must not drift.
  ::prctl(PR_SET_TIMERSLACK, 1UL, 0UL, 0UL, 0UL);
  if (options.terminal) {
    bool stdin_open = keepStandardDescriptor(0);
    keepStandardDescriptor(1);
    keepStandardDescriptor(2);
    if (stdin_fd_ == 0 && !stdin_open) stdin_fd_ = -1;
  }
}

Machine::~Machine() {
  if (term_ && term_->active()) {
    paint();
    term_->restore();
    SignalEvents::armCrashRestore(-1, term_->saved());
  }
}

Clock::time_point Machine::now() const {
  if (options_.virtualClock) return virtual_now_;
  return Clock::now() - stopped_total_;
}

Video& Machine::screen() {
  if (!session_started_) startSession();
  return video_;
}

void Machine::startSession() {
  session_started_ = true;
  // The sound device opens now, in the background: after the driver has run, so
  // that the stream's quiet start-up never overlaps the driver's own output.
  speaker_.emplace(options_.audio);
  if (!options_.terminal) return;
  if (auto tty = Terminal::open()) term_.emplace(std::move(*tty));
  if (!term_) return;
  signals_.emplace();
  term_->setup();
  SignalEvents::armCrashRestore(term_->fd(), term_->saved());
  checkSize();
}

void Machine::send(const std::string& bytes) {
  if (bytes.empty() || tty_gone_ || !term_ || !term_->active()) return;
  if (!term_->write(bytes)) tty_gone_ = true;
}

void Machine::paint() {
  if (!term_ || !term_->active() || too_small_ || tty_gone_) return;
  out_.clear();
  painter_.paint(video_, visible_rows_, out_);
  send(out_);
}

void Machine::checkSize() {
  TerminalSize size = term_->size();
  too_small_ = size.columns < kColumns || size.rows < kRows - 1;
  visible_rows_ = size.rows >= kRows ? kRows : kRows - 1;
  painter_.setColumns(size.columns);
  out_.clear();
  if (too_small_) {
    painter_.paintNotice(size.columns, size.rows, out_);
    send(out_);
  } else {
    painter_.invalidate();  // the next wait repaints everything
  }
}

void Machine::pump(std::optional<Clock::time_point> deadline, bool want_stdin) {
  paint();
  pollfd fds[3];
  nfds_t n = 0;
  int tty_at = -1, signal_at = -1, stdin_at = -1;
  if (term_ && term_->active() && !tty_gone_) {
    fds[n] = {term_->fd(), POLLIN, 0};
    tty_at = static_cast<int>(n++);
  }
  if (signals_ && signals_->fd() >= 0) {
    fds[n] = {signals_->fd(), POLLIN, 0};
    signal_at = static_cast<int>(n++);
  }
  if (want_stdin && stdin_fd_ >= 0) {
    fds[n] = {stdin_fd_, POLLIN, 0};
    stdin_at = static_cast<int>(n++);
  }
  Clock::time_point t = now();
  std::optional<Clock::time_point> wake = deadline;
  // The kernel wakes a sleeper a fraction of a millisecond late; over seven slide
  // steps that adds up. Sleep to just before a deadline and spin the rest.
  if (deadline) wake = *deadline - t > kWakeEarly ? *deadline - kWakeEarly : t;
  if (decoder_.pending() && (!wake || escape_deadline_ < *wake)) wake = escape_deadline_;
  if (options_.virtualClock) wake = t;
  timespec timeout{};
  if (wake) timeout = pollTimeout(t, *wake);
  int ready = ::ppoll(fds, n, wake ? &timeout : nullptr, nullptr);
  if (ready < 0) return;  // EINTR: the signal pipe tells the rest
  if (options_.virtualClock && ready == 0 && deadline && *deadline > virtual_now_) {
    virtual_now_ = *deadline;
  }
  if (signal_at >= 0 && fds[signal_at].revents) handleSignals();
  if (tty_at >= 0 && fds[tty_at].revents) readTerminal();
  if (decoder_.pending() && now() >= escape_deadline_) decoder_.expire(keys_);
  if (stdin_at >= 0 && fds[stdin_at].revents) stdin_ready_ = true;
}

void Machine::readTerminal() {
  std::uint8_t buf[256];
  ssize_t n = ::read(term_->fd(), buf, sizeof buf);
  if (n > 0) {
    decoder_.feed(std::span<const std::uint8_t>(buf, static_cast<size_t>(n)), keys_);
    if (decoder_.pending()) escape_deadline_ = now() + kEscapeTimeout;
  } else if (n == 0 || (errno != EINTR && errno != EAGAIN)) {
    tty_gone_ = true;  // hung up: no key can come any more
  }
}

void Machine::handleSignals() {
  while (auto sig = signals_->next()) {
    switch (*sig) {
      case SIGWINCH:
        if (term_ && term_->active()) checkSize();
        break;
      case SIGTSTP:
        suspend();
        break;
      case SIGCONT:
        // Our own stop has already set everything up again.
        if (!std::exchange(just_resumed_, false)) resumed();
        break;
      default:
        dieBy(*sig);
    }
  }
  just_resumed_ = false;
}

void Machine::suspend() {
  if (speaker_) speaker_->suspend();
  if (term_) {
    paint();
    term_->restore();
    SignalEvents::armCrashRestore(-1, term_->saved());
  }
  stopped_at_ = Clock::now();
  SignalEvents::stopHere();
  // Continued, or never stopped: an orphaned process group ignores the stop.
  resumed();
  just_resumed_ = true;
}

void Machine::resumed() {
  if (stopped_at_) {
    stopped_total_ += Clock::now() - *stopped_at_;
    stopped_at_.reset();
  }
  if (term_ && !tty_gone_) {
    term_->setup();
    SignalEvents::armCrashRestore(term_->fd(), term_->saved());
    checkSize();
  }
  if (speaker_) speaker_->resume();
}

void Machine::dieBy(int sig) {
  if (term_) term_->restore();
  SignalEvents::dieBy(sig);
}

void Machine::delay(Clock::duration d) {
  screen();
  Clock::time_point deadline = now() + d;
  while (now() < deadline) pump(deadline, false);
}

int Machine::getKey() {
  screen();
  if (!term_) {
    // Without a terminal the keys come from standard input, byte by byte.
    if (!keys_.empty()) return keys_.pop();
    return stdin_.get();
  }
  while (keys_.empty()) {
    if (tty_gone_) return -1;
    pump(std::nullopt, false);
  }
  return keys_.pop();
}

bool Machine::refill(std::string& append) {
  if (!line_input_) {
    screen();
    line_input_ = term_.has_value() && stdin_fd_ >= 0 && ::isatty(stdin_fd_);
  }
  return *line_input_ ? refillLine(append) : refillStream(append);
}

bool Machine::refillLine(std::string& append) {
  Video& v = screen();
  editor_.start(v);
  for (;;) {
    int key = getKey();
    if (key < 0) return false;
    LineEditor::Step step = editor_.feed(static_cast<std::uint8_t>(key), v);
    if (editor_.takeBell()) painter_.bell();
    if (step == LineEditor::Step::kLine) {
      append += editor_.takeLine();
      return true;
    }
    if (step == LineEditor::Step::kEndOfInput) return false;
  }
}

bool Machine::refillStream(std::string& append) {
  if (stdin_fd_ < 0) return false;
  for (;;) {
    if (!stdin_ready_) {
      pump(std::nullopt, true);
      continue;
    }
    stdin_ready_ = false;
    char buf[4096];
    ssize_t n = ::read(stdin_fd_, buf, sizeof buf);
    if (n > 0) {
      append.append(buf, static_cast<size_t>(n));
      return true;
    }
    if (n < 0 && (errno == EINTR || errno == EAGAIN)) continue;
    return false;
  }
}

void Machine::sound(unsigned hz) {
  screen();
  if (speaker_->sound(hz, now())) painter_.bell();
}

void Machine::nosound() {
  screen();
  speaker_->nosound(now());
}

int Machine::run(const char* program) {
  bool was_active = term_ && term_->active();
  if (was_active) term_->restore();
  int status = runProgram(program);
  if (was_active) {
    term_->setup();
    checkSize();
  }
  return status;
}

}  // namespace pc
