/*
 * Runs the program on a pseudo-terminal and turns its output into a screen and a list of frame
 * times. The waits go through scan(), which feeds the screen only the bytes it has not yet seen,
 * so screen(), frames() and frameTimes() are only as fresh as the last wait. The free functions at
 * the end judge a screen, drive the fixed dialogue through these waits, or read the process's
 * figures from the system.
 */
#include "support/session.hpp"

#include <sys/wait.h>
#include <time.h>

#include <fstream>

#include "flow/cycle_texts.hpp"
#include "pc/display/glyphs.hpp"
#include "support/live_screen.hpp"

namespace bench {

namespace {

testsupport::PtyOptions ptyOptions(const std::string& cwd, const SessionOptions& o) {
  testsupport::PtyOptions p{.cwd = cwd};
  p.env = o.env;
  p.binary = o.binary;
  p.stdinKind = o.stdinKind;
  return p;
}

}  // namespace

// Members are initialised in the order of their declaration, so dir_ exists before its path is
// used and the clock is read before the program starts.
Session::Session(const SessionOptions& options)
    : started_(Clock::now()), program_(ptyOptions(dir_.path(), options)) {}

// Feeds what arrived since the last call, timing each frame end as now; true when `check`
// held right after one of them.
bool Session::scan(const Check* check) {
  const std::string& out = program_.output();
  std::string_view fresh = std::string_view(out).substr(fed_);
  fed_ = out.size();
  if (fresh.empty()) return false;
  // Read once per call: frames that arrive in one chunk share a time, and the gap between them is
  // 0.
  Clock::time_point now = Clock::now();
  bool held = false;
  screen_.feedFrames(fresh, [&](int) {
    frameTimes_.push_back(now);
    // Tested at each frame end and kept, since a later frame in the same chunk may paint over the
    // match.
    held = held || (check != nullptr && (*check)(screen_));
  });
  return held;
}

bool Session::waitFor(const Check& check, std::chrono::milliseconds timeout) {
  scan(nullptr);
  // The last check below also sees bytes that no frame end has followed yet.
  if (check(screen_)) return true;
  return program_.readUntil([&](const std::string&) { return scan(&check); }, timeout) ||
         check(screen_);
}

bool Session::waitFrames(std::size_t count, std::chrono::milliseconds timeout) {
  return program_.readUntil(
      [&](const std::string&) {
        scan(nullptr);
        return frames() >= count;
      },
      timeout);
}

std::optional<Clock::time_point> Session::waitOutput(
    const std::function<bool(const std::string&)>& done, std::chrono::milliseconds timeout) {
  std::optional<Clock::time_point> at;
  program_.readUntil(
      [&](const std::string& out) {
        scan(nullptr);
        // `done` gets the whole output so far, so a match split over two reads is still found; the
        // first time is kept.
        if (!at && done(out)) at = Clock::now();
        return at.has_value();
      },
      timeout);
  return at;
}

bool Session::typeEchoed(std::string_view keys) {
  for (char key : keys) {
    std::size_t before = frames();
    send(std::string_view(&key, 1));
    if (!waitFrames(before + 1, 2s)) return false;
  }
  return true;
}

int Session::exitStatus(std::chrono::milliseconds timeout) {
  auto status = program_.wait(timeout);
  scan(nullptr);
  // A timeout or a death by signal gives -1.
  return status && WIFEXITED(*status) ? WEXITSTATUS(*status) : -1;
}

bool atHeightPrompt(const VtermScreen& s) {
  return testsupport::showsBytes(s, 33, 12, varmotis::kHeightPrompt) && s.cursorRow() == 12;
}

bool atWeightPrompt(const VtermScreen& s) {
  return testsupport::showsBytes(s, 30, 12, varmotis::kWeightPrompt) && s.cursorRow() == 12;
}

bool atResult(const VtermScreen& s) {
  return s.cursorRow() == 14 && s.cursorCol() > 1 &&
         s.glyph(s.cursorCol() - 1, 14) == pc::joinedGlyph(0xA1, ' ');
}

bool typingCleared(const VtermScreen& s, int from, int to) {
  for (int x = from; x <= to; ++x) {
    if (s.glyph(x, 12) != U' ') return false;
  }
  return true;
}

bool toResult(Session& s) {
  if (!s.waitFrames(1)) return false;
  s.send("k");
  if (!s.waitFor(atHeightPrompt)) return false;
  if (!s.typeEchoed("0.59")) return false;
  // The prompt is still up while 0.59 is being refused, so blank typing cells, 28 to 32, tell the
  // fresh box from the old one.
  s.send("\r");
  // Refused: a beep, then the box drawn afresh with nothing typed in it.
  if (!s.waitFor(
          [](const VtermScreen& v) { return atHeightPrompt(v) && typingCleared(v, 28, 32); }))
    return false;
  if (!s.typeEchoed("1.80")) return false;
  s.send("\r");
  if (!s.waitFor(atWeightPrompt)) return false;
  if (!s.typeEchoed("70")) return false;
  s.send("\r");
  return s.waitFor(atResult, 5s);
}

std::optional<std::chrono::nanoseconds> cpuTime(pid_t pid) {
  clockid_t clock;
  timespec t{};
  if (::clock_getcpuclockid(pid, &clock) != 0 || ::clock_gettime(clock, &t) != 0) {
    return std::nullopt;
  }
  return std::chrono::seconds(t.tv_sec) + std::chrono::nanoseconds(t.tv_nsec);
}

std::optional<long> peakResident(pid_t pid) {
  std::ifstream status("/proc/" + std::to_string(pid) + "/status");
  std::string key;
  while (status >> key) {
    if (key == "VmHWM:") {
      long kb = 0;
      status >> kb;
      // The kernel gives kB: 2048 becomes 2097152 bytes.
      return kb * 1024;
    }
    status.ignore(4096, '\n');
  }
  return std::nullopt;
}

std::string sourcePath(const std::string& relative) {
  return std::string(VARMOTIS_SOURCE_DIR) + "/" + relative;
}

}  // namespace bench
