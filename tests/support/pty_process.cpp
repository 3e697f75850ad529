/*
 * Runs the program on a pseudo-terminal, optionally with pipes for its standard streams and a
 * small job-control shell in between, and lets a test type, signal, resize and read. The
 * constructor prepares everything, forks and leaves the parent its ends of the descriptors. pump
 * is the main reader: it gathers output, answers the terminal probe and notices closed pipes, and
 * most waiting methods loop over it. child_ is the process to reap and pid_ the program itself;
 * they differ only under job control. status_ is set once child_ has been reaped.
 */
#include "support/pty_process.hpp"

#include <fcntl.h>
#include <poll.h>
#include <pty.h>
#include <signal.h>
#include <sys/ioctl.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <stdexcept>

#include "pc/terminal/terminal.hpp"
#include "pc/terminal/terminal_session.hpp"
#include "support/isolated_environment.hpp"

namespace testsupport {

namespace fs = std::filesystem;

Sandbox::Sandbox(bool withDriver) {
  std::string pattern = (fs::temp_directory_path() / "varmotis-test-XXXXXX").string();
  if (::mkdtemp(pattern.data()) == nullptr) throw std::runtime_error("mkdtemp failed");
  path_ = pattern;
  if (withDriver) {
    fs::copy_file(VARMOTIS_SOURCE_DIR "/vegaf.com", fs::path(path_) / "vegaf.com");
  }
}

Sandbox::~Sandbox() {
  // The error code overload keeps a failed removal from throwing out of the destructor.
  std::error_code ignored;
  fs::remove_all(path_, ignored);
}

PtyProcess::PtyProcess(const PtyOptions& o)
    : answersUtf8Probe_(o.answersUtf8Probe), answers_(o.answers) {
  winsize ws{};
  ws.ws_row = static_cast<unsigned short>(o.rows);
  ws.ws_col = static_cast<unsigned short>(o.cols);
  // This process keeps the slave open too, so the terminal's modes can still be read after the
  // program has gone.
  if (::openpty(&master_, &slave_, nullptr, nullptr, &ws) != 0) throw std::runtime_error("openpty");
  ::fcntl(master_, F_SETFD, FD_CLOEXEC);
  ::fcntl(slave_, F_SETFD, FD_CLOEXEC);
  // A pair still at -1 means that pipe was not asked for; the clean-up after the fork relies on
  // it.
  int inPipe[2] = {-1, -1}, outPipe[2] = {-1, -1}, errPipe[2] = {-1, -1};
  const bool stdinPipe =
      o.stdinKind == PtyOptions::Stdin::kPipe || o.stdinKind == PtyOptions::Stdin::kFeed;
  if (stdinPipe && ::pipe2(inPipe, O_CLOEXEC) != 0) throw std::runtime_error("pipe");
  if (o.stdoutToPipe && ::pipe2(outPipe, O_CLOEXEC) != 0) throw std::runtime_error("pipe");
  if (o.stderrToPipe && ::pipe2(errPipe, O_CLOEXEC) != 0) throw std::runtime_error("pipe");
  std::string filePath;
  if (o.stdinKind == PtyOptions::Stdin::kFile) {
    filePath = o.cwd + "/.stdin";
    FILE* f = std::fopen(filePath.c_str(), "wb");
    std::fwrite(o.stdinData.data(), 1, o.stdinData.size(), f);
    std::fclose(f);
  }
  std::string binary = o.binary.empty() ? VARMOTIS_BINARY : o.binary;
  std::vector<std::string> env = o.env;
  // The test's private directories and sound set-up, where the test gives none of its own.
  for (const std::string& variable : isolatedVariables()) {
    // The name keeps its '=', so "HOME=" is not taken as given when the test sets only
    // "HOMEPAGE=x".
    std::string name = variable.substr(0, variable.find('=') + 1);
    if (std::none_of(env.begin(), env.end(),
                     [&](const std::string& e) { return e.starts_with(name); }))
      env.push_back(variable);
  }
  // These pointers lead into the strings of env, so env must not change from here until the exec.
  std::vector<char*> envp;
  for (auto& e : env) envp.push_back(e.data());
  envp.push_back(nullptr);
  std::string name = "varmotis";
  std::vector<std::string> args = o.args;
  std::vector<char*> argv{name.data()};
  for (auto& a : args) argv.push_back(a.data());
  argv.push_back(nullptr);

  // Under job control the program is a grandchild whose pid fork does not give this process, so it
  // comes back through this pipe.
  int pidPipe[2];
  if (::pipe2(pidPipe, O_CLOEXEC) != 0) throw std::runtime_error("pipe");
  ::tcgetattr(slave_, &modesAtStart_);
  // Taken before the fork, while the program cannot have changed anything, as the state to compare
  // with later.
  fileFlagsAtStart_ = ::fcntl(slave_, F_GETFL);
  child_ = ::fork();
  if (child_ == 0) {
    ::setsid();
    // Only a session leader can take a controlling terminal, so this has to follow setsid.
    if (o.controllingTty) ::ioctl(slave_, TIOCSCTTY, 0);
    rlimit noCore{0, 0};
    ::setrlimit(RLIMIT_CORE, &noCore);
    // As an interactive shell starts a job on its terminal: every signal in its default
    // action and none blocked, whatever the test runner inherited (a background job of a
    // non-interactive shell has SIGINT and SIGQUIT ignored).
    for (int sig = 1; sig < NSIG; ++sig) ::signal(sig, SIG_DFL);
    sigset_t none;
    ::sigemptyset(&none);
    ::sigprocmask(SIG_SETMASK, &none, nullptr);
    if (o.ignoreSighup) ::signal(SIGHUP, SIG_IGN);
    if (o.ignoreSigtstp) ::signal(SIGTSTP, SIG_IGN);
    pid_t program = ::getpid();
    if (o.jobControl) {
      // From here child_ is the shell and the new process the program. The shell changes its
      // signals only after this fork, so the program does not inherit them.
      program = ::fork();
      if (program > 0) {
        // The shell: SIGTTOU ignored, so that it can take the terminal back; SIGCHLD for a
        // job that stopped or ended, SIGUSR1 from the test for `fg`.
        ::signal(SIGTTOU, SIG_IGN);
        sigset_t waited;
        ::sigemptyset(&waited);
        ::sigaddset(&waited, SIGCHLD);
        ::sigaddset(&waited, SIGUSR1);
        ::sigprocmask(SIG_BLOCK, &waited, nullptr);
        ::setpgid(program, program);
        // Shell and program both call setpgid, so the group exists whichever of them runs first.
        if (!o.background) ::tcsetpgrp(slave_, program);
        // Sent after the group is set up, so the test does not learn the pid before the shell has
        // placed the job.
        [[maybe_unused]] auto n = ::write(pidPipe[1], &program, sizeof program);
        for (;;) {
          int sig = 0;
          ::sigwait(&waited, &sig);
          // The terminal is handed over before SIGCONT, so the job wakes in the foreground; the
          // negative pid reaches its whole group.
          if (sig == SIGUSR1) {
            ::tcsetpgrp(slave_, program);
            ::kill(-program, SIGCONT);
            continue;
          }
          int st;
          // Several SIGCHLD can merge into one, so this loops until there is nothing more to
          // report; WUNTRACED adds the stops.
          while (::waitpid(program, &st, WNOHANG | WUNTRACED) == program) {
            if (WIFSTOPPED(st)) {
              ::tcsetpgrp(slave_, ::getpgrp());
              continue;
            }
            // The shell ends the way its job did, so wait() sees the same status: exit 3 gives
            // exit 3, and death by SIGTERM makes the shell die of SIGTERM. The exit with 128 + 15
            // = 143 is left for a signal that did not end it.
            if (WIFEXITED(st)) ::_exit(WEXITSTATUS(st));
            ::signal(WTERMSIG(st), SIG_DFL);
            ::sigprocmask(SIG_UNBLOCK, &waited, nullptr);
            ::kill(::getpid(), WTERMSIG(st));
            ::_exit(128 + WTERMSIG(st));
          }
        }
      }
      ::setpgid(0, 0);
      program = ::getpid();
    } else {
      [[maybe_unused]] auto n = ::write(pidPipe[1], &program, sizeof program);
    }
    int in = slave_;
    switch (o.stdinKind) {
      case PtyOptions::Stdin::kPty:
        break;
      case PtyOptions::Stdin::kPipe:
      case PtyOptions::Stdin::kFeed:
        in = inPipe[0];
        break;
      case PtyOptions::Stdin::kDevNull:
        in = ::open("/dev/null", O_RDONLY);
        break;
      case PtyOptions::Stdin::kFile:
        in = ::open(filePath.c_str(), O_RDONLY);
        break;
      // No descriptor at all: the negative value makes the code below close 0 instead of replacing
      // it.
      case PtyOptions::Stdin::kClosed:
        in = -1;
        break;
    }
    in >= 0 ? ::dup2(in, 0) : ::close(0);
    ::dup2(o.stdoutToPipe ? outPipe[1] : slave_, 1);
    ::dup2(o.stderrToPipe ? errPipe[1] : slave_, 2);
    // Exit code 126 means the directory could not be entered, 127 further down that the program
    // could not be executed.
    if (::chdir(o.cwd.c_str()) != 0) ::_exit(126);
    // As from a shell: the standard descriptors and nothing else (the slave's own and
    // whatever this test process holds would count against a descriptor limit).
    ::closefrom(3);
    // Last, so that a descriptor limit does not stop the set-up above.
    for (const ResourceLimit& limit : o.limits) {
      // Soft and hard limit are both set, so an unprivileged program cannot raise its limit again.
      rlimit value{limit.value, limit.value};
      ::setrlimit(limit.resource, &value);
    }
    ::execve(binary.c_str(), argv.data(), envp.data());
    ::_exit(127);
  }
  ::close(pidPipe[1]);
  jobControl_ = o.jobControl;
  // The write end is closed here first, so a child that died early gives a short read instead of a
  // hang; child_ then stands in.
  if (::read(pidPipe[0], &pid_, sizeof pid_) != sizeof pid_) pid_ = child_;
  ::close(pidPipe[0]);
  if (o.stdinKind == PtyOptions::Stdin::kFeed) {
    ::close(inPipe[0]);
    // The write end stays with the test and does not block, so feedStdin can report how much the
    // pipe took.
    stdinFeed_ = inPipe[1];
    ::fcntl(stdinFeed_, F_SETFL, O_NONBLOCK);
  } else if (inPipe[0] >= 0) {
    ::close(inPipe[0]);
    // Written after the fork, when there is a reader to drain data larger than the pipe; closing
    // afterwards gives the program its end of input.
    std::string_view rest = o.stdinData;
    while (!rest.empty()) {
      ssize_t n = ::write(inPipe[1], rest.data(), rest.size());
      if (n <= 0) break;
      rest.remove_prefix(static_cast<size_t>(n));
    }
    ::close(inPipe[1]);
  }
  // While this process held a write end, reading would never reach the end of the pipe.
  if (outPipe[1] >= 0) {
    ::close(outPipe[1]);
    stdoutFd_ = outPipe[0];
  }
  if (errPipe[1] >= 0) {
    ::close(errPipe[1]);
    stderrFd_ = errPipe[0];
  }
}

PtyProcess::~PtyProcess() {
  // A reaped child's pid may belong to another process by now, so nothing is killed once status_
  // is set. Only child_ is waited for, as a grandchild cannot be.
  if (!status_ && child_ > 0) {
    ::kill(pid_, SIGKILL);
    ::kill(child_, SIGKILL);
    int st;
    ::waitpid(child_, &st, 0);
  }
  for (int fd : {master_, slave_, stdoutFd_, stderrFd_, stdinFeed_})
    if (fd >= 0) ::close(fd);
}

void PtyProcess::send(std::string_view bytes) {
  while (!bytes.empty()) {
    ssize_t n = ::write(master_, bytes.data(), bytes.size());
    // Stops silently on an error, such as a terminal that has been hung up.
    if (n <= 0) return;
    bytes.remove_prefix(static_cast<size_t>(n));
  }
}

void PtyProcess::pump(std::chrono::milliseconds timeout) {
  // poll skips negative descriptors, which serves for a paused terminal and for pipes that are
  // absent or already closed.
  pollfd fds[3] = {
      {paused_ ? -1 : master_, POLLIN, 0}, {stdoutFd_, POLLIN, 0}, {stderrFd_, POLLIN, 0}};
  if (::poll(fds, 3, static_cast<int>(timeout.count())) <= 0) return;
  char buf[65536];
  if (fds[0].revents & POLLIN) {
    ssize_t n = ::read(master_, buf, sizeof buf);
    if (n > 0) output_.append(buf, static_cast<size_t>(n));
    // Searches all the output so far, so a probe split over two reads is still found. The flag
    // makes the answer go out once: the test's own answers first, then a cursor position report
    // with column 2.
    if (auto probe = output_.find(pc::kUtf8Probe);
        answersUtf8Probe_ && probe != std::string::npos) {
      answersUtf8Probe_ = false;
      // Not to a program that has put the terminal back already: the answer would be echoed.
      if (output_.find(pc::kTerminalRestore, probe) == std::string::npos) {
        send(answers_ + "\x1b[" + std::to_string(pc::kUtf8ProbeRow) + ";2R");
      }
    }
  }
  // Any event counts, not just data: a hang-up must lead to the read that returns 0 and closes the
  // pipe.
  if (fds[1].revents) {
    ssize_t n = ::read(stdoutFd_, buf, sizeof buf);
    if (n > 0)
      stdout_.append(buf, static_cast<size_t>(n));
    else {
      ::close(stdoutFd_);
      stdoutFd_ = -1;
    }
  }
  if (fds[2].revents) {
    ssize_t n = ::read(stderrFd_, buf, sizeof buf);
    if (n > 0)
      stderr_.append(buf, static_cast<size_t>(n));
    else {
      ::close(stderrFd_);
      stderrFd_ = -1;
    }
  }
}

bool PtyProcess::readUntil(const std::function<bool(const std::string&)>& done,
                           std::chrono::milliseconds timeout) {
  auto deadline = std::chrono::steady_clock::now() + timeout;
  // The condition is tested before the clock, so output that already satisfies it succeeds even
  // with a zero timeout.
  while (!done(output_)) {
    auto left = std::chrono::duration_cast<std::chrono::milliseconds>(
        deadline - std::chrono::steady_clock::now());
    if (left <= 0ms) return false;
    // Slices of at most 50 ms let the loop notice the program's end long before the deadline.
    pump(std::min(left, 50ms));
    if (!status_) {
      int st;
      if (::waitpid(child_, &st, WNOHANG) == child_) status_ = st;
    }
    if (status_) {
      // The program may have written just before it ended, so one last read comes before the final
      // answer.
      pump(0ms);
      return done(output_);
    }
  }
  return true;
}

std::size_t PtyProcess::frames() const {
  std::size_t count = 0;
  for (auto at = output_.find(kFrameEnd); at != std::string::npos;
       at = output_.find(kFrameEnd, at + 1))
    ++count;
  return count;
}

bool PtyProcess::waitFrames(std::size_t count, std::chrono::milliseconds timeout) {
  // The count is of all frames since the start, not of those after this call.
  return readUntil([&](const std::string&) { return frames() >= count; }, timeout);
}

std::optional<int> PtyProcess::wait(std::chrono::milliseconds timeout) {
  auto deadline = std::chrono::steady_clock::now() + timeout;
  while (!status_) {
    int st;
    if (::waitpid(child_, &st, WNOHANG) == child_) {
      status_ = st;
      break;
    }
    if (std::chrono::steady_clock::now() >= deadline) return std::nullopt;
    // Output is read while waiting, since a program blocked on a full terminal or pipe would never
    // end.
    pump(20ms);
  }
  for (int i = 0; i < 5; ++i) pump(5ms);  // what was left in the pipes
  // This is the raw waitpid status, to be taken apart with WIFEXITED and its companions; no value
  // means the time ran out.
  return status_;
}

void PtyProcess::readRest() {
  // Starting one above the size forces a first pass; the loop ends when 20 ms bring nothing new.
  for (std::size_t before = output_.size() + 1; before != output_.size();) {
    before = output_.size();
    pump(20ms);
  }
}

void PtyProcess::signal(int sig) { ::kill(pid_, sig); }

void PtyProcess::fg() {
  // The shell does the work on SIGUSR1; without job control there is no shell, and the signal
  // would hit the program.
  if (jobControl_) ::kill(child_, SIGUSR1);
}

// A stopped process acts on most signals only once it continues, so the signal is left pending
// first and SIGCONT then lets it take effect.
void PtyProcess::killStoppedJob(int sig) {
  ::kill(pid_, sig);
  ::kill(pid_, SIGCONT);
}

// Reads the terminal even while pump is paused, takes at most the given bytes or 65536, and does
// not answer the probe.
void PtyProcess::readSome(std::size_t bytes, std::chrono::milliseconds timeout) {
  pollfd fd{master_, POLLIN, 0};
  if (::poll(&fd, 1, static_cast<int>(timeout.count())) <= 0) return;
  char buf[65536];
  ssize_t n = ::read(master_, buf, std::min(bytes, sizeof buf));
  if (n > 0) output_.append(buf, static_cast<size_t>(n));
}

void PtyProcess::fillOutput() {
  // One byte at a time: the pty keeps small buffers aside for small writes.
  int flags = ::fcntl(slave_, F_GETFL);
  ::fcntl(slave_, F_SETFL, flags | O_NONBLOCK);
  const char nul = '\0';
  for (int i = 0; i < (1 << 20) && ::write(slave_, &nul, 1) == 1; ++i) {
  }
  ::fcntl(slave_, F_SETFL, flags);
}

std::size_t PtyProcess::typeAhead(std::string_view bytes) {
  int flags = ::fcntl(master_, F_GETFL);
  ::fcntl(master_, F_SETFL, flags | O_NONBLOCK);
  // Does not wait for room: the result is how many bytes the terminal took, 0 if none.
  ssize_t n = ::write(master_, bytes.data(), bytes.size());
  ::fcntl(master_, F_SETFL, flags);
  return n > 0 ? static_cast<std::size_t>(n) : 0;
}

void PtyProcess::hangUp() {
  ::close(master_);
  // Set to -1 so that pump skips the descriptor and the destructor does not close it twice.
  master_ = -1;
  ::close(slave_);
  slave_ = -1;
}

char PtyProcess::state() const {
  std::ifstream stat("/proc/" + std::to_string(pid_) + "/stat");
  std::string all((std::istreambuf_iterator<char>(stat)), {});
  // The name in parentheses may itself contain ')', so the last one counts: in "42 (a) b) S 1" the
  // state S stands two places after it.
  auto close = all.rfind(')');
  return close == std::string::npos || close + 2 >= all.size() ? '?' : all[close + 2];
}

long PtyProcess::peakMemoryKb() const {
  std::ifstream status("/proc/" + std::to_string(pid_) + "/status");
  std::string line;
  while (std::getline(status, line)) {
    // The six characters of "VmHWM:" are skipped, and strtol passes over the blanks and stops
    // before the unit. The result is 0 when the line is not there.
    if (line.starts_with("VmHWM:")) return std::strtol(line.c_str() + 6, nullptr, 10);
  }
  return 0;
}

std::size_t PtyProcess::feedStdin(std::string_view bytes) {
  if (stdinFeed_ < 0) return 0;
  // A program that has gone must not take this process with it by SIGPIPE; ignoring
  // the signal instead would pass the ignoring on to every program started later.
  sigset_t pipeSignal, old;
  sigemptyset(&pipeSignal);
  sigaddset(&pipeSignal, SIGPIPE);
  ::pthread_sigmask(SIG_BLOCK, &pipeSignal, &old);
  ssize_t n = ::write(stdinFeed_, bytes.data(), bytes.size());
  // The failed write left SIGPIPE pending; it is taken here with a zero timeout, or restoring the
  // mask would deliver it.
  if (n < 0 && errno == EPIPE) {
    timespec now{};
    ::sigtimedwait(&pipeSignal, nullptr, &now);
  }
  ::pthread_sigmask(SIG_SETMASK, &old, nullptr);
  return n > 0 ? static_cast<std::size_t>(n) : 0;
}

bool PtyProcess::feedAll(std::string_view bytes, std::chrono::milliseconds timeout) {
  // The timeout runs from the last bytes taken, not from the start, so a slow but steady reader
  // does not fail.
  auto lastTaken = std::chrono::steady_clock::now();
  while (!bytes.empty()) {
    const std::size_t n = feedStdin(bytes);
    bytes.remove_prefix(n);
    if (n > 0) {
      lastTaken = std::chrono::steady_clock::now();
    } else if (std::chrono::steady_clock::now() - lastTaken > timeout) {
      return false;
    } else {
      // Reading the output meanwhile keeps a program that is stuck writing from never getting back
      // to its input.
      pump(1ms);
    }
  }
  return true;
}

void PtyProcess::closeStdin() {
  if (stdinFeed_ >= 0) ::close(stdinFeed_);
  // Later calls of feedStdin then return 0, and a second close does nothing.
  stdinFeed_ = -1;
}

void PtyProcess::resize(int rows, int cols) {
  winsize ws{};
  ws.ws_row = static_cast<unsigned short>(rows);
  ws.ws_col = static_cast<unsigned short>(cols);
  ::ioctl(master_, TIOCSWINSZ, &ws);  // the kernel tells the foreground group
}

// Call after wait(): the pipes are read to their end, or for two seconds at most.
std::string PtyProcess::stdoutText() {
  for (int i = 0; i < 20 && stdoutFd_ >= 0; ++i) pump(100ms);
  return stdout_;
}

std::string PtyProcess::stderrText() {
  for (int i = 0; i < 20 && stderrFd_ >= 0; ++i) pump(100ms);
  return stderr_;
}

// The program's terminal descriptors share this open file, so a flag it sets there, such as
// O_NONBLOCK, shows here even after it has ended.
int PtyProcess::sharedFileFlags() const { return ::fcntl(slave_, F_GETFL); }

termios PtyProcess::modes() const {
  termios t{};
  ::tcgetattr(slave_, &t);
  return t;
}

}  // namespace testsupport
