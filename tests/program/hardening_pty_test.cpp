// The real program on a pseudo-terminal under what an adversary sets up: odd driver
// files, endless or flooding input, odd terminfo entries, signals, stops, stalled
// terminals and resource limits. One table; every row must give the terminal back as
// it found it (its modes, the normal screen in default colours, synchronized output
// off, the restore last), with the status a shell expects, in bounded time and memory.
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
#include <functional>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "pc/terminal/terminal.hpp"
#include "pc/terminal/terminal_session.hpp"
#include "support/live_screen.hpp"
#include "support/modes.hpp"
#include "support/program_screens.hpp"
#include "support/pty_process.hpp"
#include "support/terminfo_entry.hpp"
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
  kEndlessPipe,    // a pipe fed "1111..." as fast as it is read, through the action
  kKeyboardFlood,  // the pty, typed into as fast as it is read, through the action
};

// The terminfo entry for the terminal type (xterm-256color).
enum class Entry {
  kSystem,
  kCorrupted,  // $TERMINFO/x/xterm-256color with a string offset out of range
  kFifo,       // a FIFO in its place, which no one ever writes
  kEmptyDirs,  // TERMINFO_DIRS=":" (the terminfo library keeps a little of it for good)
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
  Entry entry = Entry::kSystem;
  bool jobControl = false;  // under a job-control shell, in the foreground
  bool background = false;  // under a job-control shell, started in the background
  Moment moment = Moment::kHeightPrompt;
  const char* keys = "";       // typed at the moment
  int signal = 0;              // sent after the keys, 0 for none
  bool stallTerminal = false;  // the terminal stops reading first, and the program fills it
  bool cutFrame = false;       // then it reads into the middle of a frame, and stops again
  // The signal goes to a stopped job, as a shell's `kill %1` sends it: once the program has
  // stopped, the signal and then SIGCONT.
  bool killStopped = false;
  int resizes = 0;            // size changes in about a second before the keys, the last to 80x25
  bool ignoreHangUp = false;  // SIGHUP ignored from the start, as under nohup
  bool crashHandlerOnly = false;  // a sanitized build leaves crash signals to the program
  // Expected.
  Ending ending = exitsWith(0);
  const char* stdoutText = "";  // all the program writes there
  bool screenUsed = true;       // false: not one byte reaches the terminal
  // The entry is given up: the first frame within 1 s, and every frame keeps to what any
  // ANSI terminal has.
  bool safeSubset = false;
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
    // A frame cut mid-way leaves synchronized output on, and a terminal that implements it
    // would hold its display: the restore ends it first.
    {.name = "frame_cut_sigterm",
     .signal = SIGTERM,
     .stallTerminal = true,
     .cutFrame = true,
     .ending = killedBy(SIGTERM),
     .within = 1s},
    // A crash while the terminal has stopped reading: the handler drops what it has not read
    // and the restore arrives all the same.
    {.name = "stalled_terminal_sigsegv",
     .signal = SIGSEGV,
     .stallTerminal = true,
     .crashHandlerOnly = true,
     .ending = killedBy(SIGSEGV),
     .within = 1s},
    {.name = "stalled_terminal_sigabrt",
     .signal = SIGABRT,
     .stallTerminal = true,
     .crashHandlerOnly = true,
     .ending = killedBy(SIGABRT),
     .within = 1s},
    {.name = "stalled_terminal_sigbus",
     .signal = SIGBUS,
     .stallTerminal = true,
     .crashHandlerOnly = true,
     .ending = killedBy(SIGBUS),
     .within = 1s},
    // Ending signals while input never stops coming: acted on at once all the same.
    {.name = "endless_pipe_sigterm",
     .feed = Feed::kEndlessPipe,
     .signal = SIGTERM,
     .ending = killedBy(SIGTERM),
     .within = 1s},
    {.name = "endless_pipe_sigint",
     .feed = Feed::kEndlessPipe,
     .signal = SIGINT,
     .ending = killedBy(SIGINT),
     .within = 1s},
    {.name = "endless_pipe_sigquit",
     .feed = Feed::kEndlessPipe,
     .signal = SIGQUIT,
     .ending = killedBy(SIGQUIT),
     .within = 1s},
    {.name = "endless_pipe_sigusr1",
     .feed = Feed::kEndlessPipe,
     .signal = SIGUSR1,
     .ending = killedBy(SIGUSR1),
     .within = 1s},
    {.name = "keyboard_flood_sigterm",
     .feed = Feed::kKeyboardFlood,
     .signal = SIGTERM,
     .ending = killedBy(SIGTERM),
     .within = 1s},
    {.name = "keyboard_flood_sigint",
     .feed = Feed::kKeyboardFlood,
     .signal = SIGINT,
     .ending = killedBy(SIGINT),
     .within = 1s},
    {.name = "keyboard_flood_sigquit",
     .feed = Feed::kKeyboardFlood,
     .signal = SIGQUIT,
     .ending = killedBy(SIGQUIT),
     .within = 1s},
    {.name = "keyboard_flood_sigusr1",
     .feed = Feed::kKeyboardFlood,
     .signal = SIGUSR1,
     .ending = killedBy(SIGUSR1),
     .within = 1s},
    // A stopped job can be killed: stopped by Ctrl-Z (the terminal restored at the stop),
    // and stopped on its first touch of the terminal when started in the background (the
    // terminal never touched).
    {.name = "ctrl_z_then_kill",
     .jobControl = true,
     .keys = "\x1a",
     .signal = SIGTERM,
     .killStopped = true,
     .ending = killedBy(SIGTERM),
     .within = 1s},
    {.name = "background_start_then_kill",
     .background = true,
     .moment = Moment::kStart,
     .signal = SIGTERM,
     .killStopped = true,
     .ending = killedBy(SIGTERM),
     .screenUsed = false,
     .within = 1s},
    // Terminfo entries that cannot be read: start-up goes on with the safe subset, and what
    // the terminfo library says about them reaches no screen.
    {.name = "corrupted_terminfo_entry",
     .entry = Entry::kCorrupted,
     .keys = "\x04",
     .safeSubset = true},
    {.name = "fifo_terminfo_entry", .entry = Entry::kFifo, .keys = "\x04", .safeSubset = true},
    {.name = "empty_terminfo_dirs", .entry = Entry::kEmptyDirs, .keys = "\x04"},
    // A storm of size changes is one repaint for the last size (and a few while it lasts).
    {.name = "resize_storm", .keys = "\x04", .resizes = 1000},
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

// Stops reading the terminal and makes the program paint until the pty is full (every
// continue from someone else's stop sets the terminal up again and repaints it whole),
// then takes up what room is left.
void stallTerminal(PtyProcess& program) {
  program.pauseReading(true);
  for (int i = 0; i < 200; ++i) {
    program.signal(SIGCONT);
    std::this_thread::sleep_for(2ms);
  }
  std::this_thread::sleep_for(200ms);
  program.fillOutput();
}

// Where the terminal is in the program's frames: inside one (its CSI ? 2026 h came, its
// CSI ? 2026 l not yet).
bool insideFrame(std::string_view output) {
  auto begin = output.rfind("\x1b[?2026h");
  auto end = output.rfind(kFrameEnd);
  return begin != std::string_view::npos && (end == std::string_view::npos || end < begin);
}

// The stalled terminal reads a little at a time until it stands inside a frame.
bool readIntoAFrame(PtyProcess& program) {
  for (int i = 0; i < 4000 && !insideFrame(program.output()); ++i) program.readSome(16);
  return insideFrame(program.output());
}

// Feeds standard input (or types) for as long as `until` says no, reading the terminal
// meanwhile.
void flood(PtyProcess& program, Feed feed, const std::function<bool()>& until) {
  const std::string chunk(feed == Feed::kEndlessPipe ? 64 * 1024 : 4096, '1');
  while (!until()) {
    const std::size_t n =
        feed == Feed::kEndlessPipe ? program.feedStdin(chunk) : program.typeAhead(chunk);
    program.readSome(64 * 1024, n == 0 ? 1ms : 0ms);
  }
}

// Floods the program for a while, sends the signal, and floods on until it ends; the
// time from the signal to the end, none when it did not end within `bound`.
std::optional<std::chrono::milliseconds> endUnderFlood(PtyProcess& program, Feed feed, int signal,
                                                       std::chrono::milliseconds bound) {
  using Clock = std::chrono::steady_clock;
  const auto busy = Clock::now() + 300ms;
  flood(program, feed, [&] { return Clock::now() >= busy; });
  const auto sent = Clock::now();
  program.signal(signal);
  bool ended = false;
  flood(program, feed, [&] {
    ended = program.wait(0ms).has_value();
    return ended || Clock::now() - sent > bound;
  });
  if (!ended) return std::nullopt;
  return std::chrono::duration_cast<std::chrono::milliseconds>(Clock::now() - sent);
}

bool stoppedWithin(const PtyProcess& program, std::chrono::milliseconds limit) {
  for (auto deadline = std::chrono::steady_clock::now() + limit;
       std::chrono::steady_clock::now() < deadline; std::this_thread::sleep_for(5ms)) {
    if (program.state() == 'T') return true;
  }
  return false;
}

// The size changes of `row`, and what they cost: the bytes sent while they came and
// settled, against one whole repaint of the screen.
struct Storm {
  std::size_t bytes = 0;
  std::size_t oneRepaint = 0;
  std::chrono::milliseconds lasted{};
  std::string output;  // what the terminal got from the first change on
};

Storm resizeStorm(PtyProcess& program, int resizes) {
  using Clock = std::chrono::steady_clock;
  const auto idle = [&program](std::chrono::milliseconds d) {
    program.readUntil([](const std::string&) { return false; }, d);
  };
  Storm storm;
  idle(200ms);
  std::size_t from = program.output().size();
  program.resize(26, 80);
  idle(500ms);
  storm.oneRepaint = program.output().size() - from;
  from = program.output().size();
  const auto start = Clock::now();
  // Between a size the screen fits and one it does not, so that only a repaint for the
  // last size shows the screen.
  for (int i = resizes; i > 0; --i) {
    program.resize(i % 2 ? 25 : 20, i % 2 ? 80 : 60);
    idle(1ms);
  }
  storm.lasted = std::chrono::duration_cast<std::chrono::milliseconds>(Clock::now() - start);
  idle(500ms);
  storm.output = program.output().substr(from);
  storm.bytes = storm.output.size();
  return storm;
}

// The frames alone: what comes between CSI ? 2026 h and CSI ? 2026 l.
std::string framesOf(std::string_view output) {
  std::string frames;
  for (auto at = output.find("\x1b[?2026h"); at != std::string_view::npos;
       at = output.find("\x1b[?2026h", at + 1)) {
    auto end = output.find(kFrameEnd, at);
    if (end == std::string_view::npos) break;
    frames += output.substr(at + 8, end - at - 8);
  }
  return frames;
}

// The system's compiled entry for xterm-256color.
std::optional<fs::path> systemEntry() {
  for (const char* dir : {"/etc/terminfo", "/lib/terminfo", "/usr/share/terminfo"}) {
    fs::path at = fs::path(dir) / "x" / "xterm-256color";
    if (fs::is_regular_file(at)) return at;
  }
  return std::nullopt;
}

// Puts the row's terminfo set-up in place; the variables it needs.
std::vector<std::string> makeEntry(Entry entry, const Sandbox& dir) {
  const fs::path terminfo = fs::path(dir.path()) / "terminfo";
  const fs::path at = terminfo / "x" / "xterm-256color";
  switch (entry) {
    case Entry::kSystem:
      return {};
    case Entry::kEmptyDirs:
      return {"TERMINFO_DIRS=:"};
    case Entry::kFifo:
      fs::create_directories(at.parent_path());
      EXPECT_EQ(::mkfifo(at.c_str(), 0644), 0);
      break;
    case Entry::kCorrupted: {
      auto source = systemEntry();
      EXPECT_TRUE(source) << "no compiled xterm-256color entry on this system";
      if (!source) return {};
      std::ifstream in(*source, std::ios::binary);
      std::string data((std::istreambuf_iterator<char>(in)), {});
      // The header's six little-endian shorts: magic, sizes of the names, flags, numbers
      // (of 4 bytes in the 32-bit format, else 2), strings and string table.
      auto shortAt = [&data](std::size_t i) {
        return static_cast<int>(static_cast<unsigned char>(data[i]) |
                                static_cast<unsigned char>(data[i + 1]) << 8);
      };
      const bool wide = shortAt(0) == 01036;
      std::size_t offsets = 12 + shortAt(2) + shortAt(4);
      offsets += offsets % 2;
      offsets += shortAt(6) * (wide ? 4 : 2);
      data[offsets] = '\xfd';  // -3: neither absent (-1) nor cancelled (-2), nor in range
      data[offsets + 1] = '\xff';
      fs::create_directories(at.parent_path());
      std::ofstream(at, std::ios::binary) << data;
      break;
    }
  }
  return {"TERMINFO=" + terminfo.string()};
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
  if (row.feed == Feed::kEndlessDigits || row.feed == Feed::kEndlessPipe) {
    options.stdinKind = PtyOptions::Stdin::kFeed;
  }
  options.jobControl = row.jobControl || row.background;
  options.background = row.background;
  for (std::string& variable : makeEntry(row.entry, dir)) options.env.push_back(variable);
  if (HasFailure()) return;
  // Under AddressSanitizer, let the program's own handler meet the crash signal.
  if (row.crashHandlerOnly) options.env.push_back("ASAN_OPTIONS=allow_user_segv_handler=1");
  // One that ends at its first paint would get the UTF-8 answer after it put the terminal
  // back, which echoes it.
  options.answersUtf8Probe = row.moment != Moment::kStart;
  PtyProcess program(options);
  if (row.safeSubset) {
    ASSERT_TRUE(program.waitFrames(1, 1s)) << "no frame within 1 s of the start";
  }
  const termios before = program.modesAtStart();
  LiveScreen live(program);
  PeakMemory peak(program);

  ASSERT_TRUE(reach(row.moment, program, live)) << "never reached the moment of the action";
  peak.sample();
  // Waiting at a prompt is the idle figure; before that, a plain run's is.
  const long idleKb = row.moment == Moment::kStart ? plainRunKb : peak.kb();
  ASSERT_GT(idleKb, 0) << "no idle figure to compare with";
  if (row.stallTerminal) stallTerminal(program);
  if (row.cutFrame) {
    ASSERT_TRUE(readIntoAFrame(program)) << "the terminal never stood in a frame";
  }
  std::optional<Storm> storm;
  if (row.resizes > 0) storm = resizeStorm(program, row.resizes);
  program.send(row.keys);
  if (row.killStopped) {
    ASSERT_TRUE(stoppedWithin(program, 5s)) << "never stopped";
    program.killStoppedJob(row.signal);
  } else if (row.feed == Feed::kEndlessPipe || row.feed == Feed::kKeyboardFlood) {
    const auto took = endUnderFlood(program, row.feed, row.signal, row.within);
    ASSERT_TRUE(took) << "still running " << row.within.count() << " ms after the signal";
  } else if (row.signal != 0) {
    program.signal(row.signal);
  }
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
  std::string_view output = program.output();
  // Keys typed after the end are echoed by the terminal itself, in the modes given back.
  if (row.feed == Feed::kKeyboardFlood)
    output.remove_suffix(output.size() - output.find_last_not_of('1') - 1);
  VtermScreen screen;
  screen.feed(output);
  EXPECT_FALSE(screen.altScreen()) << "left on the alternate screen";
  EXPECT_TRUE(blankInDefaultColours(screen)) << "the normal screen:\n" << screen.text();
  if (row.screenUsed) {
    EXPECT_TRUE(output.ends_with(pc::kTerminalRestore));
    EXPECT_FALSE(insideFrame(output)) << "synchronized output left on";
    if (row.cutFrame) {
      // Up to the restore, which begins by ending synchronized output.
      EXPECT_TRUE(insideFrame(output.substr(0, output.rfind(pc::kSyncOutputOff))))
          << "the restore came after a whole frame: no frame was cut";
    }
  } else {
    EXPECT_EQ(output, "") << "no byte may reach the terminal";
  }
  EXPECT_EQ(program.stdoutText(), row.stdoutText);
  EXPECT_EQ(program.stderrText(), "");
  EXPECT_LE(peak.kb(), idleKb + row.extraPeakKb)
      << "peak memory " << peak.kb() << " KiB against " << idleKb << " KiB idle";
  if (row.safeSubset) {
    EXPECT_EQ(unsupportedSequences(framesOf(program.output()), std::nullopt),
              std::vector<std::string>{});
  }
  if (storm) {
    // One repaint once the changes settle, and one for each longest wait while they came.
    const std::size_t repaints = storm->lasted / pc::kResizeLatest + 2;
    EXPECT_LE(storm->bytes, repaints * storm->oneRepaint)
        << storm->bytes << " bytes in " << storm->lasted.count() << " ms, a repaint "
        << storm->oneRepaint;
    VtermScreen after;
    after.feed(storm->output);
    EXPECT_TRUE(waitingAtHeightPrompt(after)) << "the screen right after:\n" << after.text();
  }
}

INSTANTIATE_TEST_SUITE_P(Table, Hardening, ::testing::ValuesIn(kRows),
                         [](const ::testing::TestParamInfo<Row>& info) {
                           return std::string(info.param.name);
                         });

}  // namespace
