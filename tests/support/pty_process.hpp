#pragma once
// Runs the real program on a pseudo-terminal, as a user's terminal would: the
// pty is its controlling terminal; standard input, output and error can each be
// the pty, a pipe, a file or nothing.

#include <sys/resource.h>
#include <sys/types.h>
#include <termios.h>

#include <chrono>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "support/frame_end.hpp"

namespace testsupport {

using namespace std::chrono_literals;

// A fresh directory that holds the driver stand-in (or not), removed afterwards.
class Sandbox {
 public:
  explicit Sandbox(bool withDriver = true);
  ~Sandbox();
  Sandbox(const Sandbox&) = delete;
  Sandbox& operator=(const Sandbox&) = delete;
  const std::string& path() const { return path_; }

 private:
  std::string path_;
};

// A resource limit the program starts under, soft and hard alike (as `ulimit -s 24`).
struct ResourceLimit {
  int resource;  // RLIMIT_STACK, RLIMIT_NOFILE, ...
  rlim_t value;
};

struct PtyOptions {
  std::string cwd{};
  int rows = 25;
  int cols = 80;
  // The program's whole environment, and the test's isolated variables that it does not set
  // (support/isolated_environment.hpp).
  std::vector<std::string> env = {"TERM=xterm-256color", "COLORTERM=truecolor", "LANG=C.UTF-8"};
  // kFeed: a pipe the test writes to as the program runs (feedStdin, closeStdin).
  enum class Stdin { kPty, kPipe, kDevNull, kClosed, kFile, kFeed } stdinKind = Stdin::kPty;
  std::string stdinData{};  // for kPipe (written, then closed) and kFile
  bool stdoutToPipe = false;
  bool stderrToPipe = true;  // nothing may ever appear there
  // false: a session of its own without a controlling terminal (setsid), as under su
  // -c; standard input and output, when they are the pty, are then its only way to it.
  bool controllingTty = true;
  // A shell's job control: the program runs in a process group of its own in the
  // foreground, under a session leader that waits for it, so that Ctrl-Z stops it. As a
  // shell does, the leader takes the terminal back when the job stops; fg() gives it back.
  bool jobControl = false;
  bool background = false;     // with jobControl: started in the background, as with `&`
  bool ignoreSighup = false;   // as under nohup
  bool ignoreSigtstp = false;  // as a parent that keeps its children from being stopped
  // As a UTF-8 terminal does, the cursor report that answers the program's UTF-8 question;
  // false: the test answers (or not) itself.
  bool answersUtf8Probe = true;
  // What the terminal says of itself before that report, as the terminal played answers the
  // questions asked with it (XTVERSION, secondary DA); none by default.
  std::string answers{};
  std::string binary{};             // defaults to the program under test
  std::vector<std::string> args{};  // its arguments
  std::vector<ResourceLimit> limits{};
};

class PtyProcess {
 public:
  explicit PtyProcess(const PtyOptions& options);
  ~PtyProcess();
  PtyProcess(const PtyProcess&) = delete;
  PtyProcess& operator=(const PtyProcess&) = delete;

  void send(std::string_view bytes);
  // Reads the terminal until `done(output)` holds or the time runs out.
  bool readUntil(const std::function<bool(const std::string&)>& done,
                 std::chrono::milliseconds timeout = 10s);
  // Reads until the program has painted `count` frames in all.
  bool waitFrames(std::size_t count, std::chrono::milliseconds timeout = 10s);
  std::size_t frames() const;
  // Waits for the end, reading the terminal meanwhile; the wait status, or none.
  std::optional<int> wait(std::chrono::milliseconds timeout = 20s);
  void signal(int sig);
  // What a job-control shell's `fg` does: the terminal to the job, then SIGCONT.
  void fg();
  // What its `kill %1` does to a stopped job: the signal, then SIGCONT.
  void killStoppedJob(int sig);
  void resize(int rows, int cols);
  void hangUp();  // closes the terminal's master side, as a closing terminal window does
  // A terminal that stops reading: while paused, nothing is read from the master,
  // so the program's writes fill the pty and then block.
  void pauseReading(bool paused) { paused_ = paused; }
  // Reads everything the terminal still holds for us.
  void readRest();
  // Reads at most `bytes` of what the terminal holds, waiting up to `timeout` for any.
  void readSome(std::size_t bytes, std::chrono::milliseconds timeout = 100ms);
  // Types what the terminal takes without waiting for room; the bytes taken.
  std::size_t typeAhead(std::string_view bytes);
  // While reading is paused: takes up the last of the room the program's output has, with
  // NULs (which a terminal ignores), as a terminal that stopped reading long ago leaves it.
  void fillOutput();

  const std::string& output() const { return output_; }  // all the terminal got
  std::string stdoutText();
  std::string stderrText();
  termios modes() const;  // the terminal's modes as they stand now
  // The modes before the program started: read before the fork, so that a program
  // quicker than this process cannot have changed them yet.
  const termios& modesAtStart() const { return modesAtStart_; }
  // The file status flags (O_NONBLOCK, ...) of the pty's open file, which the program's
  // standard descriptors share when they are the pty.
  int sharedFileFlags() const;
  // Those flags before the program started, read before the fork as the modes are.
  int sharedFileFlagsAtStart() const { return fileFlagsAtStart_; }
  pid_t pid() const { return pid_; }
  char state() const;  // the program's state letter from /proc: 'T' while stopped
  // The program's peak resident memory so far (VmHWM) in KiB; 0 once it has ended.
  long peakMemoryKb() const;

  // Stdin::kFeed: writes what the pipe takes without blocking; the bytes taken.
  std::size_t feedStdin(std::string_view bytes);
  // Stdin::kFeed: writes all of `bytes`, reading the terminal while the pipe is full; false
  // when the program stops taking them for `timeout`.
  bool feedAll(std::string_view bytes, std::chrono::milliseconds timeout = 20s);
  void closeStdin();  // the end of the program's input

 private:
  void pump(std::chrono::milliseconds timeout);
  static std::string drain(int& fd);

  pid_t pid_ = -1;    // the program
  pid_t child_ = -1;  // what this process waits for: the program or its session leader
  bool jobControl_ = false;
  int master_ = -1;
  termios modesAtStart_{};
  int fileFlagsAtStart_ = -1;
  int slave_ = -1;
  int stdoutFd_ = -1;
  int stderrFd_ = -1;
  int stdinFeed_ = -1;
  std::string output_;
  std::string stdout_;
  std::string stderr_;
  std::optional<int> status_;
  bool paused_ = false;
  bool answersUtf8Probe_ = true;
  std::string answers_;
};

}  // namespace testsupport
