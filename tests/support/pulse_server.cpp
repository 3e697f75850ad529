/*
 * Runs a PulseAudio daemon and its command-line tools as child processes and measures what the
 * null sink plays. PulseServer prepares a private directory and starts the daemon; its env() then
 * leads pactl and parec to that daemon's socket. A MonitorRecording lets a thread collect parec's
 * output as samples and arrival times, under a mutex until stop() has joined the thread. After
 * that, tonesIn turns the samples into tones and arrivalOf turns a sample index into a time.
 */
#include "support/pulse_server.hpp"

#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/un.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <sstream>

namespace testsupport {

namespace fs = std::filesystem;
using namespace std::chrono_literals;

namespace {

// `env` becomes the child's whole environment, while argv[0] is looked up through this process's
// own PATH. The caller must reap the pid returned.
pid_t spawn(const std::vector<std::string>& argv, const std::vector<std::string>& env, int out = -1,
            int err = -1) {
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_addopen(&actions, 0, "/dev/null", O_RDONLY, 0);
  // The copy made by dup2 is not close-on-exec, so a pipe opened with O_CLOEXEC reaches the child
  // as descriptor 1 alone.
  if (out >= 0) {
    posix_spawn_file_actions_adddup2(&actions, out, 1);
  } else {
    posix_spawn_file_actions_addopen(&actions, 1, "/dev/null", O_WRONLY, 0);
  }
  if (err >= 0) {
    posix_spawn_file_actions_adddup2(&actions, err, 2);
  } else {
    posix_spawn_file_actions_addopen(&actions, 2, "/dev/null", O_WRONLY, 0);
  }
  std::vector<char*> args;
  for (const std::string& a : argv) args.push_back(const_cast<char*>(a.c_str()));
  args.push_back(nullptr);
  std::vector<char*> envp;
  for (const std::string& e : env) envp.push_back(const_cast<char*>(e.c_str()));
  envp.push_back(nullptr);
  pid_t pid = -1;
  // posix_spawnp returns an error number and may leave pid unspecified on failure, so -1 is set
  // again.
  if (posix_spawnp(&pid, args[0], &actions, nullptr, args.data(), envp.data()) != 0) pid = -1;
  posix_spawn_file_actions_destroy(&actions);
  return pid;
}

}  // namespace

pid_t spawnTool(const std::vector<std::string>& argv, std::vector<std::string> env, int out,
                int err) {
  env.push_back("PATH=" + std::string(std::getenv("PATH") ? std::getenv("PATH") : "/usr/bin"));
  return spawn(argv, env, out, err);
}

// An empty PATH element gives a bare relative name, which means the current directory, as in a
// shell.
bool onPath(const std::string& program) {
  const char* path = std::getenv("PATH");
  std::stringstream dirs(path != nullptr ? path : "/usr/bin:/bin");
  for (std::string dir; std::getline(dirs, dir, ':');) {
    if (::access((fs::path(dir) / program).c_str(), X_OK) == 0) return true;
  }
  return false;
}

// A pid of 0 or -1 must not reach kill(), where it means a whole process group or every process we
// may signal.
void endProcess(pid_t pid) {
  if (pid <= 0) return;
  ::kill(pid, SIGTERM);
  // 200 polls of 10 ms make the 2 s. A child reaped here returns at once, so SIGKILL cannot hit a
  // pid that was reused.
  for (int i = 0; i < 200; ++i) {
    if (::waitpid(pid, nullptr, WNOHANG) == pid) return;
    std::this_thread::sleep_for(10ms);
  }
  ::kill(pid, SIGKILL);
  ::waitpid(pid, nullptr, 0);
}

// Does not throw when something is lacking: failure_ holds the reason, and callers look at it
// before they use the server.
PulseServer::PulseServer() {
  if (!onPath("pulseaudio") || !onPath("pactl") || !onPath("parec")) {
    failure_ = "pulseaudio and pulseaudio-utils are not installed";
    return;
  }
  std::string pattern = (fs::temp_directory_path() / "varmotis-pulse-XXXXXX").string();
  if (::mkdtemp(pattern.data()) == nullptr) {
    failure_ = "no temporary directory";
    return;
  }
  dir_ = pattern;
  // sizeof counts the literal's final NUL: 13 characters and 1 make 14, so with Linux's 108-byte
  // sun_path the directory may have 94 characters at most.
  if (dir_.size() + sizeof "/pulse/native" > sizeof(sockaddr_un::sun_path)) {
    failure_ = "the server's socket path would be too long: " + dir_;
    return;
  }
  start();
}

// Serves the constructor and restart(), and needs dir_ to exist. When the daemon runs but does not
// answer, pid_ stays set so that kill() or the destructor can still end it.
void PulseServer::start() {
  failure_.clear();
  std::vector<std::string> env = this->env();
  env.push_back("PATH=" + std::string(std::getenv("PATH") ? std::getenv("PATH") : "/usr/bin"));
  // With --daemonize=no the daemon stays our direct child, so pid_ is its own id and waitpid sees
  // it end.
  pid_ = spawn(
      {"pulseaudio", "-n", "--daemonize=no", "--exit-idle-time=-1", "--disallow-exit",
       "--use-pid-file=no", "--log-target=stderr", "-L",
       "module-null-sink sink_name=varmotis rate=48000 channels=1 format=s16le norewinds=1", "-L",
       "module-native-protocol-unix auth-anonymous=1", "-L", "module-suspend-on-idle timeout=1"},
      env);
  if (pid_ < 0) {
    failure_ = "pulseaudio did not start";
    return;
  }
  // 100 pauses of 50 ms make the 5 s, besides the time pactl takes. An early end is looked for
  // first, so a daemon that refuses to run is reported at once.
  for (int i = 0; i < 100; ++i) {
    if (::waitpid(pid_, nullptr, WNOHANG) == pid_) {
      pid_ = -1;
      failure_ = "pulseaudio ended at start-up (as root it may refuse to run)";
      return;
    }
    if (tool({"pactl", "info"})) return;
    std::this_thread::sleep_for(50ms);
  }
  failure_ = "pulseaudio did not answer within 5 s";
}

// Reaps the daemon and forgets its pid, so a second call or the destructor does nothing more. The
// directory stays, which gives a restarted server the same socket path.
void PulseServer::kill() {
  if (pid_ <= 0) return;
  ::kill(pid_, SIGKILL);
  ::waitpid(pid_, nullptr, 0);
  pid_ = -1;
}

void SoundServer::signal(int sig) const {
  for (pid_t pid : pids()) {
    // After kill() the list holds -1, which ::kill would take as every process we may signal.
    if (pid > 0) ::kill(pid, sig);
  }
}

bool PulseServer::restart() {
  kill();
  start();
  return failure_.empty();
}

PulseServer::~PulseServer() {
  // The daemon must be gone before its directory is removed, or it could still create files there.
  endProcess(pid_);
  if (!dir_.empty()) {
    std::error_code ignored;
    fs::remove_all(dir_, ignored);
  }
}

std::vector<std::string> PulseServer::env() const {
  // ALSA's default device is this server, and nothing else of the system's ALSA set-up.
  return {"HOME=" + dir_, "XDG_RUNTIME_DIR=" + dir_, "PULSE_RUNTIME_PATH=" + dir_ + "/pulse",
          "PULSE_SERVER=unix:" + dir_ + "/pulse/native",
          "ALSA_CONFIG_PATH=" VARMOTIS_SOURCE_DIR "/tests/pulse-alsa.conf"};
}

// Gives none when the command cannot start, is ended by a signal or exits with a nonzero status; a
// success that prints nothing gives an empty string.
std::optional<std::string> SoundServer::tool(std::vector<std::string> argv) const {
  int pipe[2];
  if (::pipe2(pipe, O_CLOEXEC) != 0) return std::nullopt;
  std::vector<std::string> env = this->env();
  env.push_back("PATH=" + std::string(std::getenv("PATH") ? std::getenv("PATH") : "/usr/bin"));
  pid_t pid = spawn(argv, env, pipe[1]);
  ::close(pipe[1]);
  std::string out;
  char buffer[4096];
  // Reads to the end before waiting, since a tool that fills the pipe would otherwise block and
  // not exit. The end comes only because our copy of the write end is closed above.
  for (ssize_t n; (n = ::read(pipe[0], buffer, sizeof buffer)) > 0;) out.append(buffer, n);
  ::close(pipe[0]);
  int status = 0;
  if (pid < 0 || ::waitpid(pid, &status, 0) != pid) return std::nullopt;
  if (!WIFEXITED(status) || WEXITSTATUS(status) != 0) return std::nullopt;
  return out;
}

std::string SoundServer::sinkState() const {
  auto out = tool({"pactl", "list", "short", "sinks"});
  if (!out) return "";
  std::stringstream lines(*out);
  for (std::string line; std::getline(lines, line);) {
    if (line.find("varmotis") == std::string::npos) continue;
    // The state is the last field of the row: "...48000Hz<tab>SUSPENDED" gives "SUSPENDED".
    std::string state = line.substr(line.find_last_of(" \t") + 1);
    return state;
  }
  return "";
}

std::optional<std::chrono::microseconds> SoundServer::sinkLatency() const {
  auto out = tool({"pactl", "list", "sinks"});
  if (!out) return std::nullopt;
  std::size_t at = out->find("Latency: ");
  if (at == std::string::npos) return std::nullopt;
  // 9 is the length of "Latency: ", and strtoll stops after the digits: "Latency: 1234 usec" gives
  // 1234 microseconds. The first sink listed is the one read.
  return std::chrono::microseconds(std::strtoll(out->c_str() + at + 9, nullptr, 10));
}

MonitorRecording::MonitorRecording(const SoundServer& server, int latencyBytes) {
  // One millisecond of mono 16-bit sound at 48 kHz is 96 bytes, so 960 bytes ask for 10 ms.
  if (latencyBytes < 0) latencyBytes = server.monitorLatencyBytes();
  int pipe[2];
  if (::pipe2(pipe, O_CLOEXEC) != 0) return;
  std::vector<std::string> env = server.env();
  env.push_back("PATH=" + std::string(std::getenv("PATH") ? std::getenv("PATH") : "/usr/bin"));
  std::string latency = latencyBytes > 0 ? "--latency=" + std::to_string(latencyBytes)
                                         : std::string("--latency-msec=1");
  pid_ = spawn({"parec", "-d", "varmotis.monitor", "--format=s16le", "--rate=48000", "--channels=1",
                latency, "--raw"},
               env, pipe[1]);
  ::close(pipe[1]);
  fd_ = pipe[0];
  // stop() does nothing without a pid, so the read end has to be closed here.
  if (pid_ < 0) {
    ::close(fd_);
    fd_ = -1;
    return;
  }
  // Starts before the waits below: it keeps the pipe from filling up and supplies the samples that
  // the second wait looks for.
  reader_ = std::thread([this] { read(); });
  for (auto end = Clock::now() + 5s; Clock::now() < end; std::this_thread::sleep_for(20ms)) {
    auto mixed = server.sinkLatency();
    // A suspended sink does not count as settled, however low its latency. After 5 s the recording
    // goes on all the same.
    if (mixed && *mixed < 5ms && server.sinkState() != "SUSPENDED") break;
  }
  // Recording only once the first samples have come: on a busy machine parec connects late,
  // and a cue begun before that would be heard without its beginning.
  for (auto end = Clock::now() + 5s; Clock::now() < end; std::this_thread::sleep_for(5ms)) {
    // The lock ends with the loop body, before the 5 ms sleep, so the reader can add samples
    // meanwhile.
    std::lock_guard lock(mutex_);
    if (!samples_.empty()) break;
  }
}

MonitorRecording::~MonitorRecording() { stop(); }

void MonitorRecording::read() {
  std::vector<char> buffer(4096);
  // A read may end in the middle of a sample: of 4095 bytes, 2047 samples are taken and the odd
  // byte waits here for the next read.
  std::string pending;
  for (ssize_t n; (n = ::read(fd_, buffer.data(), buffer.size())) > 0;) {
    // Taken before the lock, so that waiting for the mutex does not make the chunk look later.
    Clock::time_point at = Clock::now();
    pending.append(buffer.data(), static_cast<std::size_t>(n));
    std::lock_guard lock(mutex_);
    std::size_t whole = pending.size() / 2;
    for (std::size_t i = 0; i < whole; ++i) {
      samples_.push_back(
          static_cast<std::int16_t>(static_cast<std::uint8_t>(pending[2 * i]) |
                                    (static_cast<std::uint8_t>(pending[2 * i + 1]) << 8)));
    }
    pending.erase(0, 2 * whole);
    chunks_.push_back({samples_.size(), at});
  }
}

// The order matters: parec's end closes the pipe's write side, which ends the reader's loop; then
// the thread is joined, and only then is the descriptor it reads closed.
void MonitorRecording::stop() {
  if (pid_ <= 0) return;
  endProcess(pid_);
  pid_ = -1;
  if (reader_.joinable()) reader_.join();
  ::close(fd_);
  fd_ = -1;
}

// Takes no lock, so the reader must have been stopped. `end` is exclusive: with chunks ending at
// 480 and 960, sample 480 lies in the second, and its estimate is that chunk's time less 480/48000
// s, or 10 ms. An index past the last chunk gets that chunk's time.
MonitorRecording::Clock::time_point MonitorRecording::arrivalOf(std::size_t index) const {
  auto first = std::upper_bound(chunks_.begin(), chunks_.end(), index,
                                [](std::size_t i, const Chunk& c) { return i < c.end; });
  if (first == chunks_.end()) return chunks_.empty() ? Clock::time_point{} : chunks_.back().at;
  // Chunks come late, never early: the earliest estimate from the chunks of the next 20 ms
  // is the best, as long as no gap (a suspended sink) lies between.
  Clock::time_point best = Clock::time_point::max();
  for (auto c = first; c != chunks_.end(); ++c) {
    auto estimate =
        c->at - std::chrono::nanoseconds(static_cast<long long>(
                    (static_cast<double>(c->end) - static_cast<double>(index)) * 1e9 / kRate));
    if (c->at - first->at > 20ms) break;
    best = std::min(best, estimate);
  }
  return best;
}

// Works in three steps: short silences are cut out, each remaining stretch of sound is split into
// half periods whose lengths tell the tones apart, and the positions are mapped back to the
// recording.
std::vector<HeardTone> tonesIn(const std::vector<std::int16_t>& recorded, int* dropouts) {
  constexpr int kThreshold = 1000;
  constexpr std::size_t kDip = 2;       // a tone ending a sample before the next begins
  constexpr std::size_t kDropout = 48;  // shorter silences inside a cue: the stream ran dry
  struct Run {
    std::size_t start, length;
  };
  // 1, 0 or -1: values from -1000 to 1000 count as silence.
  auto signOf = [](std::int16_t v) { return (v > kThreshold) - (v < -kThreshold); };
  // Silences shorter than kDropout between sounds are left out (the tones are measured by
  // what is heard of them) and those longer than kDip counted; `origin` maps back.
  std::vector<std::int16_t> samples;
  std::vector<std::size_t> origin;
  if (dropouts != nullptr) *dropouts = 0;
  for (std::size_t k = 0; k < recorded.size();) {
    std::size_t j = k;
    while (j < recorded.size() && signOf(recorded[j]) == 0) ++j;
    // Only a silence with sound on both sides can be a gap; the silence before the first sound and
    // after the last is kept.
    bool inside = k > 0 && j < recorded.size() && signOf(recorded[k - 1]) != 0;
    bool shortGap = j > k && inside && j - k < kDropout;
    // Gaps of 1 or 2 samples are cut without being counted, 3 to 47 are cut and counted, and 48 (1
    // ms) or more stay and separate cues.
    if (shortGap && j - k > kDip && dropouts != nullptr) ++*dropouts;
    for (std::size_t m = shortGap ? j : k; m < j; ++m) {
      samples.push_back(recorded[m]);
      origin.push_back(m);
    }
    // No silence at k: copies this one sounding sample and steps past it, without which the loop
    // would not advance.
    if (j == k) {
      samples.push_back(recorded[k]);
      origin.push_back(k);
      ++j;
    }
    k = j;
  }
  std::vector<HeardTone> tones;
  std::size_t i = 0;
  const std::size_t n = samples.size();
  while (i < n) {
    if (signOf(samples[i]) == 0) {
      ++i;
      continue;
    }
    // A stretch of sound: half periods of alternating sign, up to the next silence.
    std::vector<Run> runs;
    while (i < n && signOf(samples[i]) != 0) {
      std::size_t j = i;
      while (j < n && signOf(samples[j]) == signOf(samples[i])) ++j;
      runs.push_back({i, j - i});
      i = j;
    }
    // Groups of runs of about the same length are tones; a lone run between two groups is
    // the half period in which one gave way to the next.
    std::vector<std::pair<std::size_t, std::size_t>> groups;  // [first, last] run
    for (std::size_t r = 0; r < runs.size(); ++r) {
      // Two samples of tolerance, because a half period is seldom a whole number: 440 Hz has 54.5
      // samples, seen as runs of 54 and 55.
      bool same = r > 0 && std::abs(static_cast<long>(runs[r].length) -
                                    static_cast<long>(runs[r - 1].length)) <= 2;
      if (same) {
        groups.back().second = r;
      } else {
        groups.push_back({r, r});
      }
    }
    auto halfOf = [&](std::pair<std::size_t, std::size_t> g) {
      // Inner runs only where there are any: the first and the last may be cut.
      std::size_t a = g.first, b = g.second;
      // Runs of 53, 55, 54 and 53 samples are averaged over the middle two: 54.5, or about 440 Hz.
      if (b - a >= 2) {
        ++a;
        --b;
      }
      double span = static_cast<double>(runs[b].start + runs[b].length - runs[a].start);
      return span / static_cast<double>(b - a + 1);
    };
    std::vector<HeardTone> stretch;
    std::optional<double> nextStart;  // where a lone run before the next group put its start
    for (std::size_t g = 0; g < groups.size(); ++g) {
      auto [a, b] = groups[g];
      double runEnd = static_cast<double>(runs[b].start + runs[b].length);
      if (b > a) {
        double half = halfOf(groups[g]);
        stretch.push_back({nextStart.value_or(static_cast<double>(runs[a].start)), runEnd,
                           MonitorRecording::kRate / (2 * half), stretch.empty()});
        nextStart.reset();
        continue;
      }
      if (stretch.empty()) {  // a tone's first half period, cut short
        nextStart = static_cast<double>(runs[a].start);
        continue;
      }
      if (g + 1 < groups.size() && groups[g + 1].second > groups[g + 1].first) {
        // x samples at the first tone's half period hA, the rest at hB: one half period.
        double hA = MonitorRecording::kRate / (2 * stretch.back().hz);
        double hB = halfOf(groups[g + 1]);
        double length = static_cast<double>(runs[a].length);
        // Solves x/hA + (length - x)/hB = 1. With hA 48 (500 Hz), hB 24 (1000 Hz) and a run of 36,
        // x is 24: half of the first half period, then 12 samples for half of the second. Equal
        // half periods would divide by zero, so the whole run goes to the first tone.
        double x =
            std::abs(1 / hA - 1 / hB) < 1e-9 ? length : (1 - length / hB) / (1 / hA - 1 / hB);
        // Rounded run lengths can put x outside the run, so it is held within it.
        double boundary = static_cast<double>(runs[a].start) + std::clamp(x, 0.0, length);
        stretch.back().end = boundary;
        nextStart = boundary;
      } else {
        stretch.back().end = runEnd;  // the last half period, cut by the tone's end
      }
    }
    tones.insert(tones.end(), stretch.begin(), stretch.end());
  }
  // Keeps the fraction: if 10 samples were cut before position 100.5, it maps to 110.5. A position
  // past the last sample maps to the recording's end.
  auto back = [&](double at) {
    auto whole = static_cast<std::size_t>(at);
    if (whole >= origin.size()) return static_cast<double>(recorded.size());
    return static_cast<double>(origin[whole]) + (at - static_cast<double>(whole));
  };
  for (HeardTone& t : tones) {
    // Taken before t.start is replaced, while both ends still count the samples without the cut
    // gaps.
    double length = t.end - t.start;
    t.start = back(t.start);
    t.end = t.start + length;  // what is heard of it
  }
  return tones;
}

}  // namespace testsupport
