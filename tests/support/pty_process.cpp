#include "support/pty_process.hpp"

#include <fcntl.h>
#include <poll.h>
#include <pty.h>
#include <signal.h>
#include <sys/ioctl.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <stdexcept>

#include "pc/terminal.hpp"
#include "pc/terminal_session.hpp"

namespace testsupport {

namespace fs = std::filesystem;

Sandbox::Sandbox(bool with_driver) {
  std::string pattern = (fs::temp_directory_path() / "varmotis-test-XXXXXX").string();
  if (::mkdtemp(pattern.data()) == nullptr) throw std::runtime_error("mkdtemp failed");
  path_ = pattern;
  if (with_driver) {
    fs::copy_file(VARMOTIS_SOURCE_DIR "/vegaf.com", fs::path(path_) / "vegaf.com");
  }
}

Sandbox::~Sandbox() {
  std::error_code ignored;
  fs::remove_all(path_, ignored);
}

PtyProcess::PtyProcess(const PtyOptions& o) : answers_utf8_probe_(o.answers_utf8_probe) {
  winsize ws{};
  ws.ws_row = static_cast<unsigned short>(o.rows);
  ws.ws_col = static_cast<unsigned short>(o.cols);
  if (::openpty(&master_, &slave_, nullptr, nullptr, &ws) != 0) throw std::runtime_error("openpty");
  ::fcntl(master_, F_SETFD, FD_CLOEXEC);
  ::fcntl(slave_, F_SETFD, FD_CLOEXEC);
  int in_pipe[2] = {-1, -1}, out_pipe[2] = {-1, -1}, err_pipe[2] = {-1, -1};
  const bool stdinPipe =
      o.stdin_kind == PtyOptions::Stdin::kPipe || o.stdin_kind == PtyOptions::Stdin::kFeed;
  if (stdinPipe && ::pipe2(in_pipe, O_CLOEXEC) != 0) throw std::runtime_error("pipe");
  if (o.stdout_to_pipe && ::pipe2(out_pipe, O_CLOEXEC) != 0) throw std::runtime_error("pipe");
  if (o.stderr_to_pipe && ::pipe2(err_pipe, O_CLOEXEC) != 0) throw std::runtime_error("pipe");
  std::string file_path;
  if (o.stdin_kind == PtyOptions::Stdin::kFile) {
    file_path = o.cwd + "/.stdin";
    FILE* f = std::fopen(file_path.c_str(), "wb");
    std::fwrite(o.stdin_data.data(), 1, o.stdin_data.size(), f);
    std::fclose(f);
  }
  std::string binary = o.binary.empty() ? VARMOTIS_BINARY : o.binary;
  std::vector<std::string> env = o.env;
  std::vector<char*> envp;
  for (auto& e : env) envp.push_back(e.data());
  envp.push_back(nullptr);

  int pid_pipe[2];
  if (::pipe2(pid_pipe, O_CLOEXEC) != 0) throw std::runtime_error("pipe");
  ::tcgetattr(slave_, &modesAtStart_);
  child_ = ::fork();
  if (child_ == 0) {
    ::setsid();
    if (o.controlling_tty) ::ioctl(slave_, TIOCSCTTY, 0);
    rlimit no_core{0, 0};
    ::setrlimit(RLIMIT_CORE, &no_core);
    // As an interactive shell starts a job on its terminal: every signal in its default
    // action and none blocked, whatever the test runner inherited (a background job of a
    // non-interactive shell has SIGINT and SIGQUIT ignored).
    for (int sig = 1; sig < NSIG; ++sig) ::signal(sig, SIG_DFL);
    sigset_t none;
    ::sigemptyset(&none);
    ::sigprocmask(SIG_SETMASK, &none, nullptr);
    if (o.ignore_sighup) ::signal(SIGHUP, SIG_IGN);
    pid_t program = ::getpid();
    if (o.job_control) {
      program = ::fork();
      if (program > 0) {
        ::setpgid(program, program);
        ::tcsetpgrp(slave_, program);
        [[maybe_unused]] auto n = ::write(pid_pipe[1], &program, sizeof program);
        int st;
        while (::waitpid(program, &st, 0) < 0) {
        }
        if (WIFEXITED(st)) ::_exit(WEXITSTATUS(st));
        ::signal(WTERMSIG(st), SIG_DFL);
        ::kill(::getpid(), WTERMSIG(st));
        ::_exit(128 + WTERMSIG(st));
      }
      ::setpgid(0, 0);
      program = ::getpid();
    } else {
      [[maybe_unused]] auto n = ::write(pid_pipe[1], &program, sizeof program);
    }
    int in = slave_;
    switch (o.stdin_kind) {
      case PtyOptions::Stdin::kPty:
        break;
      case PtyOptions::Stdin::kPipe:
      case PtyOptions::Stdin::kFeed:
        in = in_pipe[0];
        break;
      case PtyOptions::Stdin::kDevNull:
        in = ::open("/dev/null", O_RDONLY);
        break;
      case PtyOptions::Stdin::kFile:
        in = ::open(file_path.c_str(), O_RDONLY);
        break;
      case PtyOptions::Stdin::kClosed:
        in = -1;
        break;
    }
    in >= 0 ? ::dup2(in, 0) : ::close(0);
    ::dup2(o.stdout_to_pipe ? out_pipe[1] : slave_, 1);
    ::dup2(o.stderr_to_pipe ? err_pipe[1] : slave_, 2);
    if (::chdir(o.cwd.c_str()) != 0) ::_exit(126);
    // As from a shell: the standard descriptors and nothing else (the slave's own and
    // whatever this test process holds would count against a descriptor limit).
    ::closefrom(3);
    // Last, so that a descriptor limit does not stop the set-up above.
    for (const ResourceLimit& limit : o.limits) {
      rlimit value{limit.value, limit.value};
      ::setrlimit(limit.resource, &value);
    }
    char* argv[] = {const_cast<char*>("varmotis"), nullptr};
    ::execve(binary.c_str(), argv, envp.data());
    ::_exit(127);
  }
  ::close(pid_pipe[1]);
  if (::read(pid_pipe[0], &pid_, sizeof pid_) != sizeof pid_) pid_ = child_;
  ::close(pid_pipe[0]);
  if (o.stdin_kind == PtyOptions::Stdin::kFeed) {
    ::close(in_pipe[0]);
    stdin_feed_ = in_pipe[1];
    ::fcntl(stdin_feed_, F_SETFL, O_NONBLOCK);
  } else if (in_pipe[0] >= 0) {
    ::close(in_pipe[0]);
    std::string_view rest = o.stdin_data;
    while (!rest.empty()) {
      ssize_t n = ::write(in_pipe[1], rest.data(), rest.size());
      if (n <= 0) break;
      rest.remove_prefix(static_cast<size_t>(n));
    }
    ::close(in_pipe[1]);
  }
  if (out_pipe[1] >= 0) {
    ::close(out_pipe[1]);
    stdout_fd_ = out_pipe[0];
  }
  if (err_pipe[1] >= 0) {
    ::close(err_pipe[1]);
    stderr_fd_ = err_pipe[0];
  }
}

PtyProcess::~PtyProcess() {
  if (!status_ && child_ > 0) {
    ::kill(pid_, SIGKILL);
    ::kill(child_, SIGKILL);
    int st;
    ::waitpid(child_, &st, 0);
  }
  for (int fd : {master_, slave_, stdout_fd_, stderr_fd_, stdin_feed_})
    if (fd >= 0) ::close(fd);
}

void PtyProcess::send(std::string_view bytes) {
  while (!bytes.empty()) {
    ssize_t n = ::write(master_, bytes.data(), bytes.size());
    if (n <= 0) return;
    bytes.remove_prefix(static_cast<size_t>(n));
  }
}

void PtyProcess::pump(std::chrono::milliseconds timeout) {
  pollfd fds[3] = {
      {paused_ ? -1 : master_, POLLIN, 0}, {stdout_fd_, POLLIN, 0}, {stderr_fd_, POLLIN, 0}};
  if (::poll(fds, 3, static_cast<int>(timeout.count())) <= 0) return;
  char buf[65536];
  if (fds[0].revents & POLLIN) {
    ssize_t n = ::read(master_, buf, sizeof buf);
    if (n > 0) output_.append(buf, static_cast<size_t>(n));
    if (auto probe = output_.find(pc::kUtf8Probe);
        answers_utf8_probe_ && probe != std::string::npos) {
      answers_utf8_probe_ = false;
      // Not to a program that has put the terminal back already: the answer would be echoed.
      if (output_.find(pc::kTerminalRestore, probe) == std::string::npos) {
        send("\x1b[" + std::to_string(pc::kUtf8ProbeRow) + ";2R");
      }
    }
  }
  if (fds[1].revents) {
    ssize_t n = ::read(stdout_fd_, buf, sizeof buf);
    if (n > 0)
      stdout_.append(buf, static_cast<size_t>(n));
    else {
      ::close(stdout_fd_);
      stdout_fd_ = -1;
    }
  }
  if (fds[2].revents) {
    ssize_t n = ::read(stderr_fd_, buf, sizeof buf);
    if (n > 0)
      stderr_.append(buf, static_cast<size_t>(n));
    else {
      ::close(stderr_fd_);
      stderr_fd_ = -1;
    }
  }
}

bool PtyProcess::readUntil(const std::function<bool(const std::string&)>& done,
                           std::chrono::milliseconds timeout) {
  auto deadline = std::chrono::steady_clock::now() + timeout;
  while (!done(output_)) {
    auto left = std::chrono::duration_cast<std::chrono::milliseconds>(
        deadline - std::chrono::steady_clock::now());
    if (left <= 0ms) return false;
    pump(std::min(left, 50ms));
    if (!status_) {
      int st;
      if (::waitpid(child_, &st, WNOHANG) == child_) status_ = st;
    }
    if (status_) {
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
    pump(20ms);
  }
  for (int i = 0; i < 5; ++i) pump(5ms);  // what was left in the pipes
  return status_;
}

void PtyProcess::readRest() {
  for (std::size_t before = output_.size() + 1; before != output_.size();) {
    before = output_.size();
    pump(20ms);
  }
}

void PtyProcess::signal(int sig) { ::kill(pid_, sig); }

void PtyProcess::hangUp() {
  ::close(master_);
  master_ = -1;
  ::close(slave_);
  slave_ = -1;
}

char PtyProcess::state() const {
  std::ifstream stat("/proc/" + std::to_string(pid_) + "/stat");
  std::string all((std::istreambuf_iterator<char>(stat)), {});
  auto close = all.rfind(')');
  return close == std::string::npos || close + 2 >= all.size() ? '?' : all[close + 2];
}

long PtyProcess::peakMemoryKb() const {
  std::ifstream status("/proc/" + std::to_string(pid_) + "/status");
  std::string line;
  while (std::getline(status, line)) {
    if (line.starts_with("VmHWM:")) return std::strtol(line.c_str() + 6, nullptr, 10);
  }
  return 0;
}

std::size_t PtyProcess::feedStdin(std::string_view bytes) {
  if (stdin_feed_ < 0) return 0;
  // A program that has gone must not take this process with it by SIGPIPE; ignoring
  // the signal instead would pass the ignoring on to every program started later.
  sigset_t pipeSignal, old;
  sigemptyset(&pipeSignal);
  sigaddset(&pipeSignal, SIGPIPE);
  ::pthread_sigmask(SIG_BLOCK, &pipeSignal, &old);
  ssize_t n = ::write(stdin_feed_, bytes.data(), bytes.size());
  if (n < 0 && errno == EPIPE) {
    timespec now{};
    ::sigtimedwait(&pipeSignal, nullptr, &now);
  }
  ::pthread_sigmask(SIG_SETMASK, &old, nullptr);
  return n > 0 ? static_cast<std::size_t>(n) : 0;
}

void PtyProcess::closeStdin() {
  if (stdin_feed_ >= 0) ::close(stdin_feed_);
  stdin_feed_ = -1;
}

void PtyProcess::resize(int rows, int cols) {
  winsize ws{};
  ws.ws_row = static_cast<unsigned short>(rows);
  ws.ws_col = static_cast<unsigned short>(cols);
  ::ioctl(master_, TIOCSWINSZ, &ws);  // the kernel tells the foreground group
}

// Call after wait(): the pipes are read to their end, or for two seconds at most.
std::string PtyProcess::stdoutText() {
  for (int i = 0; i < 20 && stdout_fd_ >= 0; ++i) pump(100ms);
  return stdout_;
}

std::string PtyProcess::stderrText() {
  for (int i = 0; i < 20 && stderr_fd_ >= 0; ++i) pump(100ms);
  return stderr_;
}

termios PtyProcess::modes() const {
  termios t{};
  ::tcgetattr(slave_, &t);
  return t;
}

}  // namespace testsupport
