// The machine's wait loop, signals and stop/continue, in process: the machine runs in a
// forked child whose controlling terminal is a fresh pty, and the test plays its user.

#include "pc/machine.hpp"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <poll.h>
#include <pty.h>
#include <signal.h>
#include <sys/ioctl.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstring>
#include <functional>
#include <optional>
#include <string>
#include <thread>

#include "pc/terminal/terminal.hpp"
#include "support/memory_machine.hpp"
#include "support/modes.hpp"

namespace {

using namespace std::chrono_literals;

// A child that runs `body` on a machine of its own over a new pty, then exits with
// what body returns. With job control, the child runs as a shell's foreground job: in
// a process group of its own under a session leader that waits for it (so that a
// stop is not discarded), and the leader exits with its status.
class ForkedMachine {
 public:
  explicit ForkedMachine(const std::function<int(pc::Machine&)>& body, bool jobControl = false) {
    winsize ws{.ws_row = 25, .ws_col = 80, .ws_xpixel = 0, .ws_ypixel = 0};
    if (::openpty(&master_, &slave_, nullptr, nullptr, &ws) != 0) return;
    before_ = modes();
    pid_ = ::fork();
    if (pid_ == 0) {
      ::setsid();
      ::ioctl(slave_, TIOCSCTTY, 0);
      ::dup2(slave_, 0);
      ::dup2(slave_, 1);
      ::close(master_);
      if (jobControl && runJob() != 0) return;
      int code;
      {
        pc::Machine machine(pc::MachineOptions{.stdinFd = -1, .audio = pc::Speaker::Output::kNone});
        code = body(machine);
      }
      ::_exit(code);
    }
  }
  ~ForkedMachine() {
    if (pid_ > 0 && !status_) {
      ::kill(pid_, SIGKILL);
      ::waitpid(pid_, nullptr, 0);
    }
    ::close(master_);
    ::close(slave_);
  }

  void send(std::string_view bytes) {
    [[maybe_unused]] auto n = ::write(master_, bytes.data(), bytes.size());
  }
  void signal(int sig) { ::kill(pid_, sig); }
  // As the terminal's Ctrl-Z or the shell's fg do: to the foreground job.
  void signalForeground(int sig) { ::kill(-::tcgetpgrp(master_), sig); }
  char foregroundState() const {
    std::string path = "/proc/" + std::to_string(::tcgetpgrp(master_)) + "/stat";
    char buf[512] = {};
    int fd = ::open(path.c_str(), O_RDONLY);
    if (fd < 0) return '?';
    [[maybe_unused]] auto n = ::read(fd, buf, sizeof buf - 1);
    ::close(fd);
    const char* close = std::strrchr(buf, ')');
    return close && close[1] && close[2] ? close[2] : '?';
  }
  termios modes() const {
    termios t{};
    ::tcgetattr(slave_, &t);
    return t;
  }
  const termios& before() const { return before_; }
  const std::string& output() const { return output_; }

  // Reads the terminal until `done` holds or the time runs out.
  bool readUntil(const std::function<bool(const std::string&)>& done,
                 std::chrono::milliseconds timeout = 10s) {
    auto end = std::chrono::steady_clock::now() + timeout;
    while (!done(output_)) {
      if (std::chrono::steady_clock::now() >= end) return false;
      pump(20ms);
    }
    return true;
  }
  // The wait status once the child ended or stopped (WUNTRACED), reading meanwhile.
  std::optional<int> wait(bool orStopped = false, std::chrono::milliseconds timeout = 10s) {
    auto end = std::chrono::steady_clock::now() + timeout;
    while (std::chrono::steady_clock::now() < end) {
      int st;
      if (::waitpid(pid_, &st, WNOHANG | (orStopped ? WUNTRACED : 0)) == pid_) {
        if (!WIFSTOPPED(st)) status_ = st;
        for (int i = 0; i < 5; ++i) pump(5ms);
        return st;
      }
      pump(20ms);
    }
    return std::nullopt;
  }

 private:
  // In the session leader: starts the job and relays its end; returns 0 in the job.
  static pid_t runJob() {
    pid_t job = ::fork();
    if (job == 0) {
      ::setpgid(0, 0);
      ::signal(SIGTTOU, SIG_IGN);
      ::tcsetpgrp(0, ::getpid());
      ::signal(SIGTTOU, SIG_DFL);
      return 0;
    }
    int st = 0;
    while (::waitpid(job, &st, 0) < 0) {
    }
    ::_exit(WIFEXITED(st) ? WEXITSTATUS(st) : 128 + WTERMSIG(st));
  }

  void pump(std::chrono::milliseconds timeout) {
    pollfd fd{master_, POLLIN, 0};
    if (::poll(&fd, 1, static_cast<int>(timeout.count())) <= 0) return;
    char buf[65536];
    ssize_t n = ::read(master_, buf, sizeof buf);
    if (n > 0) output_.append(buf, static_cast<size_t>(n));
  }

  int master_ = -1;
  int slave_ = -1;
  pid_t pid_ = -1;
  termios before_{};
  std::string output_;
  std::optional<int> status_;
};

bool setUp(const std::string& out) { return out.find(pc::kTerminalSetup) != std::string::npos; }

TEST(Machine, AKeyTypedReachesTheWaitingProgramAndTheEndRestores) {
  ForkedMachine child([](pc::Machine& m) { return m.getKey(); });
  ASSERT_TRUE(child.readUntil(setUp));
  child.send("a");
  auto status = child.wait();
  ASSERT_TRUE(status && WIFEXITED(*status));
  EXPECT_EQ(WEXITSTATUS(*status), 'a');
  EXPECT_TRUE(testsupport::sameModes(child.before(), child.modes()));
  EXPECT_TRUE(std::string_view(child.output()).ends_with(pc::kTerminalRestore));
}

// A signal that ends the process by default ends it by that signal, terminal restored,
// whether it comes during a key wait or a delay.
TEST(Machine, AnEndingSignalRestoresThenEndsByItself) {
  for (bool inDelay : {false, true}) {
    ForkedMachine child([inDelay](pc::Machine& m) {
      if (inDelay) {
        m.delay(10s);
        return 0;
      }
      return m.getKey();
    });
    ASSERT_TRUE(child.readUntil(setUp));
    child.signal(SIGUSR1);
    auto status = child.wait();
    ASSERT_TRUE(status && WIFSIGNALED(*status)) << inDelay;
    EXPECT_EQ(WTERMSIG(*status), SIGUSR1);
    EXPECT_TRUE(testsupport::sameModes(child.before(), child.modes()));
    EXPECT_TRUE(std::string_view(child.output()).ends_with(pc::kTerminalRestore));
  }
}

// Ctrl-Z: stopped with the terminal as it was; continued: set up again, and the key
// wait goes on.
TEST(Machine, AStopRestoresAndTheContinueSetsUpAgain) {
  ForkedMachine child([](pc::Machine& m) { return m.getKey(); }, true);
  ASSERT_TRUE(child.readUntil(setUp));
  child.signalForeground(SIGTSTP);
  ASSERT_TRUE(child.readUntil([&child](const std::string& out) {
    return child.foregroundState() == 'T' && std::string_view(out).ends_with(pc::kTerminalRestore);
  }));
  EXPECT_TRUE(testsupport::sameModes(child.before(), child.modes()));
  std::size_t before = child.output().size();
  child.signalForeground(SIGCONT);
  ASSERT_TRUE(child.readUntil([before](const std::string& out) {
    return out.find(pc::kTerminalSetup, before) != std::string::npos;
  }));
  EXPECT_FALSE(testsupport::sameModes(child.before(), child.modes())) << "raw again";
  child.send("x");
  auto status = child.wait();
  ASSERT_TRUE(status && WIFEXITED(*status));
  EXPECT_EQ(WEXITSTATUS(*status), 'x');
}

// A wait that cannot work (no descriptor may be polled any more) is the end of input,
// not a spin: the key wait gives -1 and the end restores.
TEST(Machine, AWaitThatCannotWorkEndsInputCleanly) {
  ForkedMachine child([](pc::Machine& m) {
    m.delay(1ms);  // the session is set up
    rlimit none{0, 0};
    ::setrlimit(RLIMIT_NOFILE, &none);
    return m.getKey() == -1 ? 0 : 1;
  });
  auto status = child.wait();
  ASSERT_TRUE(status && WIFEXITED(*status));
  EXPECT_EQ(WEXITSTATUS(*status), 0);
  EXPECT_TRUE(testsupport::sameModes(child.before(), child.modes()));
  EXPECT_TRUE(std::string_view(child.output()).ends_with(pc::kTerminalRestore));
}

// A delay never ends early.
TEST(Machine, ADelayEndsNoEarlierThanAsked) {
  pc::Machine& m = testsupport::bootMemoryMachine(false);
  auto start = m.now();
  m.delay(30ms);
  EXPECT_GE(m.now() - start, 30ms);
}

// The machine's clock stands still while the program is stopped: a delay stopped by Ctrl-Z for
// two seconds still lasts its one second of machine time, and no more, once continued.
TEST(Machine, TheClockStandsStillWhileStopped) {
  ForkedMachine child(
      [](pc::Machine& m) {
        auto start = m.now();
        auto realStart = std::chrono::steady_clock::now();
        m.delay(1s);
        auto took = m.now() - start;
        auto realTook = std::chrono::steady_clock::now() - realStart;
        return took >= 1s && took < realTook - 1500ms ? 0 : 1;
      },
      true);
  ASSERT_TRUE(child.readUntil(setUp));
  child.signalForeground(SIGTSTP);
  ASSERT_TRUE(
      child.readUntil([&child](const std::string&) { return child.foregroundState() == 'T'; }));
  std::this_thread::sleep_for(2s);
  child.signalForeground(SIGCONT);
  auto status = child.wait();
  ASSERT_TRUE(status && WIFEXITED(*status));
  EXPECT_EQ(WEXITSTATUS(*status), 0);
}

TEST(Machine, AVirtualDelayMovesTheClockExactly) {
  pc::Machine& m = testsupport::bootMemoryMachine(true);
  auto start = m.now();
  m.delay(200ms);
  EXPECT_EQ(m.now() - start, 200ms);
}

}  // namespace
