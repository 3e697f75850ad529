// The real program on a pseudo-terminal under what an adversary sets up: odd driver
// files, endless standard input, signals and resource limits. One table; every row
// must give the terminal back as it found it, with the status a shell expects, in
// bounded time and memory.
//
// A row is a set-up (the driver file, standard input, resource limits), a moment
// and an action there (keys, a signal, standard input fed), and what must come of
// it. Adding a case is adding a row.

#include <gtest/gtest.h>
#include <signal.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "pc/terminal.hpp"
#include "support/live_screen.hpp"
#include "support/modes.hpp"
#include "support/program_screens.hpp"
#include "support/pty_process.hpp"
#include "support/vterm_screen.hpp"

namespace {

using namespace testsupport;
namespace fs = std::filesystem;

// What stands at ./vegaf.com.
enum class Driver {
  kStandIn,        // the repository's stand-in, a regular executable file
  kCompiled,       // a compiled program that does nothing (true), needing no shell
  kLinkToStandIn,  // a symbolic link to a regular file elsewhere
  kMissing,
  kFifo,
  kDirectory,
  kLinkToDevNull,
  kLinkToDevZero,
  kSocket,
  kUnreadable,  // a regular file without read permission
};

// What standard input holds.
enum class Feed {
  kTerminal,       // the pty, as from a shell
  kEndlessDigits,  // a pipe fed "1111..." without a newline, then closed
};

// When the action happens.
enum class Moment {
  kStart,         // right away
  kHeightPrompt,  // the intro's key typed, the height prompt waiting
};

struct Ending {
  bool bySignal = false;
  int value = 0;  // the exit status, or the signal that ended it
};
constexpr Ending exitsWith(int status) { return {false, status}; }
constexpr Ending killedBy(int sig) { return {true, sig}; }

constexpr const char* kRefusal =
    "VEGAF.COM not found !\ncopy VEGAF.COM to current directory , then try again.\n";

struct Row {
  const char* name;
  // Set-up.
  Driver driver = Driver::kStandIn;
  Feed feed = Feed::kTerminal;
  std::vector<ResourceLimit> limits{};
  // Action.
  Moment moment = Moment::kHeightPrompt;
  const char* keys = "";       // typed at the moment
  int signal = 0;              // sent after the keys, 0 for none
  bool stallTerminal = false;  // the terminal stops reading first, and the program fills it
  bool ignoreHangUp = false;   // SIGHUP ignored from the start, as under nohup
  // Expected.
  Ending ending = exitsWith(0);
  const char* stdoutText = "";  // all the program writes there
  bool screenUsed = true;       // false: not one byte reaches the terminal
  // Bounds, generous: they catch a hang or runaway growth, not a slow run.
  std::chrono::milliseconds within = 5s;  // from the end of the action to the end
  // Peak memory up to the end of the action (the way out is not counted: a leak
  // checker's pass at exit would be), over the program's idle at a prompt.
  long extraPeakKb = 8 * 1024;
  bool needsNonRoot = false;  // root reads and opens everything
  // The sanitizers' own stack use moves where a small stack overflows.
  bool plainBuildOnly = false;
};
void PrintTo(const Row& row, std::ostream* os) { *os << row.name; }

// Standard input for kEndlessDigits: far more than any bound a row allows, so that
// buffering it whole cannot pass.
constexpr std::size_t kEndlessBytes = 48u << 20;
constexpr auto kLongestFeed = 20s;

const Row kRows[] = {
    // The driver probe: anything but a regular file the user can read is refused at
    // once, without blocking and without touching the terminal.
    {.name = "driver_fifo",
     .driver = Driver::kFifo,
     .moment = Moment::kStart,
     .ending = exitsWith(1),
     .stdoutText = kRefusal,
     .screenUsed = false},
    {.name = "driver_directory",
     .driver = Driver::kDirectory,
     .moment = Moment::kStart,
     .ending = exitsWith(1),
     .stdoutText = kRefusal,
     .screenUsed = false},
    {.name = "driver_link_to_dev_null",
     .driver = Driver::kLinkToDevNull,
     .moment = Moment::kStart,
     .ending = exitsWith(1),
     .stdoutText = kRefusal,
     .screenUsed = false},
    {.name = "driver_link_to_dev_zero",
     .driver = Driver::kLinkToDevZero,
     .moment = Moment::kStart,
     .ending = exitsWith(1),
     .stdoutText = kRefusal,
     .screenUsed = false},
    {.name = "driver_socket",
     .driver = Driver::kSocket,
     .moment = Moment::kStart,
     .ending = exitsWith(1),
     .stdoutText = kRefusal,
     .screenUsed = false},
    {.name = "driver_unreadable",
     .driver = Driver::kUnreadable,
     .moment = Moment::kStart,
     .ending = exitsWith(1),
     .stdoutText = kRefusal,
     .screenUsed = false,
     .needsNonRoot = true},
    {.name = "driver_missing",
     .driver = Driver::kMissing,
     .moment = Moment::kStart,
     .ending = exitsWith(1),
     .stdoutText = kRefusal,
     .screenUsed = false},
    {.name = "driver_regular_file", .keys = "\x04"},
    {.name = "driver_link_to_regular_file", .driver = Driver::kLinkToStandIn, .keys = "\x04"},
    // Standard input: a number longer than any line is refused and skipped; memory
    // stays flat however much comes, and the end of input ends the program.
    {.name = "endless_digits", .feed = Feed::kEndlessDigits},
    // Signals and limits.
    {.name = "sigterm_at_prompt", .signal = SIGTERM, .ending = killedBy(SIGTERM)},
    {.name = "sixteen_descriptors", .limits = {{RLIMIT_NOFILE, 16}}, .keys = "\x04"},
    // Every signal whose default action ends the process: the terminal is restored
    // first, then the process ends by that same signal.
    {.name = "sigint_at_prompt", .signal = SIGINT, .ending = killedBy(SIGINT)},
    {.name = "sighup_at_prompt", .signal = SIGHUP, .ending = killedBy(SIGHUP)},
    {.name = "sigquit_at_prompt", .signal = SIGQUIT, .ending = killedBy(SIGQUIT)},
    {.name = "sigusr1_at_prompt", .signal = SIGUSR1, .ending = killedBy(SIGUSR1)},
    {.name = "sigusr2_at_prompt", .signal = SIGUSR2, .ending = killedBy(SIGUSR2)},
    {.name = "sigalrm_at_prompt", .signal = SIGALRM, .ending = killedBy(SIGALRM)},
    {.name = "sigpipe_at_prompt", .signal = SIGPIPE, .ending = killedBy(SIGPIPE)},
    {.name = "sigvtalrm_at_prompt", .signal = SIGVTALRM, .ending = killedBy(SIGVTALRM)},
    {.name = "sigprof_at_prompt", .signal = SIGPROF, .ending = killedBy(SIGPROF)},
    {.name = "sigxcpu_at_prompt", .signal = SIGXCPU, .ending = killedBy(SIGXCPU)},
    {.name = "sigxfsz_at_prompt", .signal = SIGXFSZ, .ending = killedBy(SIGXFSZ)},
    {.name = "sigpwr_at_prompt", .signal = SIGPWR, .ending = killedBy(SIGPWR)},
    {.name = "sigsys_at_prompt", .signal = SIGSYS, .ending = killedBy(SIGSYS)},
    {.name = "sigtrap_at_prompt", .signal = SIGTRAP, .ending = killedBy(SIGTRAP)},
    {.name = "sigstkflt_at_prompt", .signal = SIGSTKFLT, .ending = killedBy(SIGSTKFLT)},
    {.name = "sigio_at_prompt", .signal = SIGIO, .ending = killedBy(SIGIO)},
    {.name = "first_realtime_signal", .signal = SIGRTMIN, .ending = killedBy(SIGRTMIN)},
    {.name = "last_realtime_signal", .signal = SIGRTMAX, .ending = killedBy(SIGRTMAX)},
    // A signal ignored from the start stays ignored.
    {.name = "ignored_sighup_at_prompt", .keys = "\x04", .signal = SIGHUP, .ignoreHangUp = true},
    // A stack too small for the program: it overflows once the terminal is set up (at
    // its first paint), and the crash handler, on a stack of its own, still restores.
    {.name = "small_stack",
     .limits = {{RLIMIT_STACK, 16 * 1024}},
     .moment = Moment::kStart,
     .ending = killedBy(SIGSEGV),
     .plainBuildOnly = true},
    // Not one descriptor to spare once the terminal is open (`ulimit -n 4`): no sound,
    // every way out still restores. The driver is a compiled program here: the
    // stand-in's shell could not open its script with so few.
    {.name = "four_descriptors_end_of_input",
     .driver = Driver::kCompiled,
     .limits = {{RLIMIT_NOFILE, 4}},
     .keys = "\x04"},
    {.name = "four_descriptors_sigterm",
     .driver = Driver::kCompiled,
     .limits = {{RLIMIT_NOFILE, 4}},
     .signal = SIGTERM,
     .ending = killedBy(SIGTERM)},
    // A terminal that stops reading holds no way out.
    {.name = "stalled_terminal_sigterm",
     .signal = SIGTERM,
     .stallTerminal = true,
     .ending = killedBy(SIGTERM),
     .within = 1s},
    {.name = "stalled_terminal_sigint",
     .signal = SIGINT,
     .stallTerminal = true,
     .ending = killedBy(SIGINT),
     .within = 1s},
    {.name = "stalled_terminal_sighup",
     .signal = SIGHUP,
     .stallTerminal = true,
     .ending = killedBy(SIGHUP),
     .within = 1s},
    {.name = "stalled_terminal_sigquit",
     .signal = SIGQUIT,
     .stallTerminal = true,
     .ending = killedBy(SIGQUIT),
     .within = 1s},
};

void makeSocket(const std::string& path) {
  int fd = ::socket(AF_UNIX, SOCK_STREAM, 0);
  ASSERT_GE(fd, 0);
  sockaddr_un address{};
  address.sun_family = AF_UNIX;
  ASSERT_LT(path.size(), sizeof address.sun_path);
  path.copy(address.sun_path, path.size());
  ASSERT_EQ(::bind(fd, reinterpret_cast<sockaddr*>(&address), sizeof address), 0);
  ::close(fd);  // the socket's file stays
}

// Puts the row's driver file at dir/vegaf.com; `elsewhere` holds a regular copy.
void makeDriver(Driver driver, const Sandbox& dir, const Sandbox& elsewhere) {
  const fs::path at = fs::path(dir.path()) / "vegaf.com";
  switch (driver) {
    case Driver::kStandIn:
    case Driver::kMissing:
      break;
    case Driver::kCompiled:
      fs::copy_file("/bin/true", at, fs::copy_options::overwrite_existing);
      break;
    case Driver::kLinkToStandIn:
      fs::remove(at);
      fs::create_symlink(fs::path(elsewhere.path()) / "vegaf.com", at);
      break;
    case Driver::kFifo:
      fs::remove(at);
      ASSERT_EQ(::mkfifo(at.c_str(), 0644), 0);
      break;
    case Driver::kDirectory:
      fs::remove(at);
      fs::create_directory(at);
      break;
    case Driver::kLinkToDevNull:
      fs::remove(at);
      fs::create_symlink("/dev/null", at);
      break;
    case Driver::kLinkToDevZero:
      fs::remove(at);
      fs::create_symlink("/dev/zero", at);
      break;
    case Driver::kSocket:
      fs::remove(at);
      makeSocket(at.string());
      break;
    case Driver::kUnreadable:
      fs::permissions(at, fs::perms::owner_exec);
      break;
  }
}

// Follows the program's peak memory while the test waits on it.
class PeakMemory {
 public:
  explicit PeakMemory(const PtyProcess& program) : program_(program) {}
  // Only once the program runs: the forked test process it starts as counts the test's
  // own pages until the exec.
  void sample() {
    if (!programRuns()) return;
    peakKb_ = std::max(peakKb_, program_.peakMemoryKb());
  }
  long kb() const { return peakKb_; }

 private:
  bool programRuns() const {
    std::ifstream comm("/proc/" + std::to_string(program_.pid()) + "/comm");
    std::string name;
    std::getline(comm, name);
    return name == "varmotis";
  }
  const PtyProcess& program_;
  long peakKb_ = 0;
};

// Brings the program to the row's moment. False when it never got there.
bool reach(Moment moment, PtyProcess& program, LiveScreen& live) {
  if (moment == Moment::kStart) return true;
  if (!program.waitFrames(1)) return false;
  program.send("k");
  return live.waitFor(waitingAtHeightPrompt);
}

// Stops reading the terminal and makes the program paint until the pty is full:
// every resize repaints the whole screen.
void stallTerminal(PtyProcess& program) {
  program.pauseReading(true);
  for (int i = 0; i < 200; ++i) {
    program.resize(i % 2 ? 25 : 26, 80);
    std::this_thread::sleep_for(2ms);
  }
  std::this_thread::sleep_for(200ms);
}

// Feeds standard input for as long as the program takes it, reading the terminal
// meanwhile, then ends it. The bytes it took.
std::size_t feedEndlessDigits(PtyProcess& program, PeakMemory& peak) {
  const std::string chunk(64 * 1024, '1');
  const auto deadline = std::chrono::steady_clock::now() + kLongestFeed;
  std::size_t fed = 0;
  while (fed < kEndlessBytes && std::chrono::steady_clock::now() < deadline) {
    // Never past the end: a pipe that took part of a chunk leaves the count between chunks.
    const std::size_t n = program.feedStdin(std::string_view(chunk).substr(0, kEndlessBytes - fed));
    fed += n;
    if (n == 0) program.readUntil([](const std::string&) { return false; }, 1ms);
    peak.sample();
  }
  program.closeStdin();
  return fed;
}

// The peak of a plain run: intro, height prompt, end of input.
long idlePeakKb() {
  static const long peak = [] {
    Sandbox dir;
    PtyProcess program({.cwd = dir.path()});
    LiveScreen live(program);
    PeakMemory memory(program);
    if (!reach(Moment::kHeightPrompt, program, live)) return 0L;
    memory.sample();
    program.send("\x04");
    program.wait(10s);
    return memory.kb();
  }();
  return peak;
}

#if defined(__SANITIZE_ADDRESS__)
constexpr bool kSanitized = true;
#else
constexpr bool kSanitized = false;
#endif

class Hardening : public ::testing::TestWithParam<Row> {};

TEST_P(Hardening, LeavesTheTerminalAsItFoundIt) {
  const Row& row = GetParam();
  if (row.needsNonRoot && ::geteuid() == 0)
    GTEST_SKIP() << "needs a user other than root, who reads and opens every file";
  if (row.plainBuildOnly && kSanitized) GTEST_SKIP() << "a sanitized build uses another stack";
  const long plainRunKb = row.moment == Moment::kStart ? idlePeakKb() : 0;
  Sandbox dir(row.driver != Driver::kMissing);
  Sandbox elsewhere;
  makeDriver(row.driver, dir, elsewhere);
  if (HasFatalFailure()) return;
  PtyOptions options{.cwd = dir.path(),
                     .stdoutToPipe = true,
                     .ignoreSighup = row.ignoreHangUp,
                     .limits = row.limits};
  if (row.feed == Feed::kEndlessDigits) options.stdinKind = PtyOptions::Stdin::kFeed;
  // One that ends at its first paint would get the UTF-8 answer after it put the terminal
  // back, which echoes it.
  options.answersUtf8Probe = row.moment != Moment::kStart;
  PtyProcess program(options);
  const termios before = program.modesAtStart();
  LiveScreen live(program);
  PeakMemory peak(program);

  ASSERT_TRUE(reach(row.moment, program, live)) << "never reached the moment of the action";
  peak.sample();
  // Waiting at a prompt is the idle figure; before that, a plain run's is.
  const long idleKb = row.moment == Moment::kStart ? plainRunKb : peak.kb();
  ASSERT_GT(idleKb, 0) << "no idle figure to compare with";
  if (row.stallTerminal) stallTerminal(program);
  program.send(row.keys);
  if (row.signal != 0) program.signal(row.signal);
  if (row.feed == Feed::kEndlessDigits) {
    EXPECT_EQ(feedEndlessDigits(program, peak), kEndlessBytes) << "it stopped reading its input";
  }

  peak.sample();
  const auto status = program.wait(row.within);
  ASSERT_TRUE(status) << "still running " << row.within.count() << " ms after the action";
  program.pauseReading(false);
  program.readRest();  // what it left
  if (row.ending.bySignal) {
    ASSERT_TRUE(WIFSIGNALED(*status)) << "status " << std::hex << *status;
    EXPECT_EQ(WTERMSIG(*status), row.ending.value);
  } else {
    ASSERT_TRUE(WIFEXITED(*status)) << "status " << std::hex << *status;
    EXPECT_EQ(WEXITSTATUS(*status), row.ending.value);
  }
  EXPECT_TRUE(sameModes(before, program.modes())) << "the terminal's modes changed";
  VtermScreen screen;
  screen.feed(program.output());
  EXPECT_FALSE(screen.altScreen()) << "left on the alternate screen";
  if (row.screenUsed) {
    EXPECT_TRUE(std::string_view(program.output()).ends_with(pc::kTerminalRestore));
  } else {
    EXPECT_EQ(program.output(), "") << "no byte may reach the terminal";
  }
  EXPECT_EQ(program.stdoutText(), row.stdoutText);
  EXPECT_EQ(program.stderrText(), "");
  EXPECT_LE(peak.kb(), idleKb + row.extraPeakKb)
      << "peak memory " << peak.kb() << " KiB against " << idleKb << " KiB idle";
}

INSTANTIATE_TEST_SUITE_P(Table, Hardening, ::testing::ValuesIn(kRows),
                         [](const ::testing::TestParamInfo<Row>& info) {
                           return std::string(info.param.name);
                         });

}  // namespace
