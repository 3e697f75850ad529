// What is heard, through a real sound server of the benchmark's own with a null sink at
// 48 kHz on a private runtime directory, its monitor recorded while the real program goes
// through rounds of the cycle (the height prompt's beep, the weight prompt's beep, the
// result's tune: three cues a round), each cue after a couple of seconds of silence.
//   --server=NAME    one of the servers of support/sound_servers.hpp (the default: the first)
//   --servers        prints the servers' names, one a line, and nothing else
//   --loops=N        N busy loops on the machine meanwhile (default 0)
//   --rounds=N       rounds of three cues (default 12)
// From the recording: cues broken (heard in pieces, cut or lost) and dropouts inside them,
// each tone's length and the music's total, and the onset: from the moment the program
// sounded a cue (the frame painted just before it: the weight screen, the weight's Enter;
// for the banner's beep the slide's last step and the 200 ms the program waits after it) to
// the cue as the recording reached us. Then, with the recording stopped, the program and the
// server at rest for 10 s at the choice: the program's wake-ups and CPU, the server's CPU and
// wake-ups (every daemon of it), beside the server's alone at rest before the program started.
// Under PipeWire, how often its log says the graph changed its cycle
// ("new quantum") or found a client too slow while the program ran (the recorder aside); and
// the program's peak
// memory. Run it as a user without real-time rights, as a desktop user is.

#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <map>
#include <memory>
#include <sstream>
#include <thread>

#include "support/report.hpp"
#include "support/session.hpp"
#include "support/sound_servers.hpp"

namespace {

using namespace bench;
using testsupport::HeardTone;
using testsupport::MonitorRecording;

constexpr double kRate = MonitorRecording::kRate;
constexpr double kBeepHz = 1193181.0 / 2622;
constexpr auto kSlideStep = 200ms;  // the banner's slide waits this long after each step
// A frame may reach the benchmark this much after the first samples of the cue that follows
// it reached the recording; no frame comes within a cue.
constexpr auto kFrameLate = 50ms;
struct Step {
  double hz;
  double ms;
};
constexpr Step kMusic[] = {{1193181.0 / 1193, 100},
                           {1193181.0 / 11931, 200},
                           {1193181.0 / 2622, 100},
                           {1193181.0 / 954, 100},
                           {1193181.0 / 5965, 200}};

using testsupport::kSoundServers;
using testsupport::SoundServerKind;

struct Options {
  std::string server = kSoundServers[0].name;
  int loops = 0;
  int rounds = 12;
  bool list = false;
};
Options& options() {
  static Options o;
  return o;
}

std::string name(const std::string& figure) {
  return "heard, " + options().server + ", " + std::to_string(options().loops) +
         " loops: " + figure;
}

double ms(std::chrono::nanoseconds d) {
  return std::chrono::duration<double, std::milli>(d).count();
}

// Reads the terminal for `span`, so that every frame is timed as it comes.
void pump(Session& s, std::chrono::milliseconds span) {
  s.waitFor([](const VtermScreen&) { return false; }, span);
}

// One round from the banner's slide to the result: 1.80 and 70, with `silence` before each
// key that brings a cue.
bool round(Session& s, std::chrono::milliseconds silence) {
  if (!s.waitFor(atHeightPrompt)) return false;
  pump(s, silence);
  if (!s.typeEchoed("1.80")) return false;
  s.send("\r");
  if (!s.waitFor(atWeightPrompt)) return false;
  pump(s, silence);
  if (!s.typeEchoed("70")) return false;
  s.send("\r");
  return s.waitFor(atResult, 5s);
}

// Context switches of each thread of the process so far, by thread id.
using Switches = std::map<std::string, long>;
Switches switchesOf(pid_t pid) {
  Switches counts;
  std::error_code ec;
  for (const auto& task :
       std::filesystem::directory_iterator("/proc/" + std::to_string(pid) + "/task", ec)) {
    std::ifstream status(task.path() / "status");
    long total = 0;
    for (std::string line; std::getline(status, line);) {
      if (line.find("ctxt_switches:") != std::string::npos) {
        total += std::atol(line.c_str() + line.find(':') + 1);
      }
    }
    counts[task.path().filename().string()] = total;
  }
  return counts;
}

// The process's wake-ups since `before`: each thread's context switches since then (all of
// a thread started meanwhile; one that ended meanwhile took its count with it).
long wakeUpsSince(const Switches& before, pid_t pid) {
  long total = 0;
  for (const auto& [task, now] : switchesOf(pid)) {
    auto then = before.find(task);
    total += now - (then != before.end() ? then->second : 0);
  }
  return total;
}

// N processes that spin until the object goes.
class BusyLoops {
 public:
  explicit BusyLoops(int n) {
    for (int i = 0; i < n; ++i) {
      pid_t pid = ::fork();
      if (pid == 0) {
        volatile unsigned long spins = 0;
        for (;;) spins = spins + 1;
      }
      if (pid > 0) pids_.push_back(pid);
    }
  }
  ~BusyLoops() {
    for (pid_t pid : pids_) {
      ::kill(pid, SIGKILL);
      ::waitpid(pid, nullptr, 0);
    }
  }

 private:
  std::vector<pid_t> pids_;
};

// The lines of PipeWire's log that say the graph changed its cycle or found a client too slow,
// but for the benchmark's own recorder (parec, which 14 busy loops can hold up as well).
std::vector<std::string> graphComplaints(const std::string& log) {
  std::vector<std::string> found;
  std::stringstream lines(log);
  for (std::string line; std::getline(lines, line);) {
    bool complaint =
        line.find("new quantum") != std::string::npos || line.find("too slow") != std::string::npos;
    if (complaint && line.find("(parec") == std::string::npos) found.push_back(line);
  }
  return found;
}

void heard(benchmark::State& state) {
  std::unique_ptr<testsupport::SoundServer> server;
  std::vector<pid_t> serverPids;
  testsupport::PipeWireServer* pipewire = nullptr;
  const SoundServerKind* chosen =
      std::find_if(std::begin(kSoundServers), std::end(kSoundServers),
                   [](const SoundServerKind& s) { return options().server == s.name; });
  if (chosen == std::end(kSoundServers)) {
    return state.SkipWithError(("no server named " + options().server).c_str());
  }
  server = testsupport::startSoundServer(*chosen);
  serverPids = server->pids();
  if (chosen->pipewire) pipewire = static_cast<testsupport::PipeWireServer*>(server.get());
  if (!server->failure().empty()) return state.SkipWithError(server->failure().c_str());
  // The server alone at rest, for comparison: its sink suspended, no client at all.
  double aloneMs = 0;
  long aloneWakes = 0;
  if (!smoke()) {
    std::this_thread::sleep_for(6s);
    std::vector<std::optional<std::chrono::nanoseconds>> before;
    for (pid_t pid : serverPids) before.push_back(cpuTime(pid));
    std::vector<Switches> switches;
    for (pid_t pid : serverPids) switches.push_back(switchesOf(pid));
    std::this_thread::sleep_for(10s);
    for (std::size_t i = 0; i < serverPids.size(); ++i) {
      aloneWakes += wakeUpsSince(switches[i], serverPids[i]);
    }
    for (std::size_t i = 0; i < serverPids.size(); ++i) {
      auto now = cpuTime(serverPids[i]);
      if (now && before[i]) aloneMs += ms(*now - *before[i]);
    }
  }
  // On PipeWire the recorder asks for the graph's usual cycle (1024 frames), so that only the
  // program could change it.
  auto recording = std::make_unique<MonitorRecording>(*server, pipewire ? 2048 : 0);
  if (!recording->started()) return state.SkipWithError("parec did not start");
  SessionOptions sessionOptions;
  for (const std::string& e : server->env()) sessionOptions.env.push_back(e);
  BusyLoops loops(options().loops);
  std::size_t logBefore = pipewire ? pipewire->log().size() : 0;
  Session s(sessionOptions);
  if (!s.waitFrames(1)) return state.SkipWithError("no intro");
  std::chrono::milliseconds silence = smoke() ? 300ms : 2000ms;
  int rounds = smoke() ? 1 : options().rounds;
  pump(s, silence);
  std::vector<Clock::time_point> roundStarts;
  for (int r = 0; r < rounds; ++r) {
    roundStarts.push_back(Clock::now());
    s.send(r == 0 ? "k" : "h");
    if (!round(s, silence)) return state.SkipWithError("a round did not reach the result");
    pump(s, silence);
  }
  recording->stop();

  int dropouts = 0;
  std::vector<HeardTone> tones = testsupport::tonesIn(recording->samples(), &dropouts);
  // Cues as heard: a beep is one tone after silence, the music five tones without a gap.
  std::vector<std::vector<HeardTone>> cues;
  for (const HeardTone& t : tones) {
    if (t.afterSilence || cues.empty()) cues.emplace_back();
    cues.back().push_back(t);
  }
  int whole = 0;
  double worstBeep = 0, worstTone = 0, worstTotal = 0;
  std::vector<double> onsets;
  const std::vector<Clock::time_point>& frames = s.frameTimes();
  auto lastRound = roundStarts.end();
  auto lengthOf = [](const HeardTone& t) { return (t.end - t.start) * 1000 / kRate; };
  for (const std::vector<HeardTone>& cue : cues) {
    if (cue.size() == 1 && std::abs(cue[0].hz - kBeepHz) < 5) {
      worstBeep = std::max(worstBeep, std::abs(lengthOf(cue[0]) - 200));
      if (std::abs(lengthOf(cue[0]) - 200) > 1) continue;
    } else if (cue.size() == std::size(kMusic)) {
      double total = 0, worst = 0;
      for (std::size_t k = 0; k < cue.size(); ++k) {
        worst = std::max(worst, std::abs(lengthOf(cue[k]) - kMusic[k].ms));
        total += lengthOf(cue[k]);
      }
      worstTone = std::max(worstTone, worst);
      worstTotal = std::max(worstTotal, std::abs(total - 700));
      if (worst > 1 || std::abs(total - 700) > 1) continue;
    } else {
      continue;
    }
    ++whole;
    Clock::time_point onset = recording->arrivalOf(static_cast<std::size_t>(cue[0].start));
    // The frame the cue follows: the last one before it, give or take how late the frame may
    // reach us after the cue's first samples did (the server's path can be the shorter), and
    // nothing is drawn while a cue plays.
    auto before = std::upper_bound(frames.begin(), frames.end(), onset + kFrameLate);
    if (before == frames.begin()) return state.SkipWithError("a tone before any frame");
    Clock::time_point due = *(before - 1);
    // A round's first cue follows the banner's last step of the slide after the program's
    // own delay(200): the tone is due then.
    auto round = std::upper_bound(roundStarts.begin(), roundStarts.end(), onset);
    if (round != roundStarts.begin() && (round - 1) != lastRound) {
      lastRound = round - 1;
      due += kSlideStep;
    }
    onsets.push_back(ms(onset - due));
    // Each cue's onset in the order heard, with what the cue was, for a look at the spread.
    std::fprintf(stderr, "%s: onset %.1f ms (%s)\n", name("cue").c_str(), onsets.back(),
                 cue.size() == 1 ? "beep" : "music");
  }
  int broken = rounds * 3 - whole;
  recording.reset();
  std::sort(onsets.begin(), onsets.end());
  if (onsets.empty()) return state.SkipWithError("no cue heard whole");
  std::vector<std::string> complaints =
      graphComplaints(pipewire ? pipewire->log().substr(logBefore) : "");
  for (const std::string& line : complaints) std::fprintf(stderr, "%s\n", line.c_str());

  // At rest at the choice, nothing recorded: the stream is closed and the sink suspends
  // (wireplumber suspends it after 5 s without a stream).
  pump(s, smoke() ? 500ms : 6000ms);
  std::chrono::milliseconds wait = smoke() ? 500ms : 10s;
  auto program0 = cpuTime(s.pid());
  Switches program0Switches = switchesOf(s.pid());
  std::vector<std::optional<std::chrono::nanoseconds>> server0;
  for (pid_t pid : serverPids) server0.push_back(cpuTime(pid));
  std::vector<Switches> server0Switches;
  for (pid_t pid : serverPids) server0Switches.push_back(switchesOf(pid));
  Clock::time_point t0 = Clock::now();
  std::size_t framesBefore = s.frames();
  pump(s, wait);
  auto program1 = cpuTime(s.pid());
  long programWakes = wakeUpsSince(program0Switches, s.pid());
  long serverWakes = 0;
  for (std::size_t i = 0; i < serverPids.size(); ++i) {
    serverWakes += wakeUpsSince(server0Switches[i], serverPids[i]);
  }
  double serverMs = 0;
  for (std::size_t i = 0; i < serverPids.size(); ++i) {
    auto now = cpuTime(serverPids[i]);
    if (!now || !server0[i]) return state.SkipWithError("no CPU clock for the server");
    serverMs += ms(*now - *server0[i]);
  }
  Clock::time_point t1 = Clock::now();
  auto peak = peakResident(s.pid());
  if (!program0 || !program1 || !peak) {
    return state.SkipWithError("no CPU clock or VmHWM for the program");
  }
  if (s.frames() != framesBefore) return state.SkipWithError("the program painted while idle");
  s.send("o");
  if (s.exitStatus() != 0) return state.SkipWithError("no clean exit on o");

  double restSeconds = std::chrono::duration<double>(t1 - t0).count();
  record(state, name("cues broken or lost"), broken, rounds * 3);
  record(state, name("dropouts inside cues"), dropouts);
  record(state, name("onset, min"), onsets.front());
  record(state, name("onset, median"), onsets[onsets.size() / 2]);
  record(state, name("onset, max"), onsets.back());
  record(state, name("beep length, worst error"), worstBeep);
  record(state, name("music tone length, worst error"), worstTone);
  record(state, name("music total"), 700 + worstTotal, 700);
  record(state, name("wake-ups at rest, program"), static_cast<double>(programWakes), restSeconds);
  record(state, name("CPU at rest, program"), ms(*program1 - *program0), restSeconds * 1000);
  record(state, name("CPU at rest, server"), serverMs, aloneMs);
  record(state, name("wake-ups at rest, server"), static_cast<double>(serverWakes),
         static_cast<double>(aloneWakes));
  record(state, name("graph cycle changes and slow clients"),
         static_cast<double>(complaints.size()));
  record(state, name("peak RSS"), static_cast<double>(*peak) / 1e6);
}

// Takes this benchmark's own options out of the arguments.
std::vector<char*> takeOptions(int argc, char** argv) {
  std::vector<char*> rest;
  for (int i = 0; i < argc; ++i) {
    if (std::strncmp(argv[i], "--server=", 9) == 0) {
      options().server = argv[i] + 9;
    } else if (std::strncmp(argv[i], "--loops=", 8) == 0) {
      options().loops = std::max(0, std::atoi(argv[i] + 8));
    } else if (std::strncmp(argv[i], "--rounds=", 9) == 0) {
      options().rounds = std::max(1, std::atoi(argv[i] + 9));
    } else if (std::strcmp(argv[i], "--servers") == 0) {
      options().list = true;
    } else {
      rest.push_back(argv[i]);
    }
  }
  return rest;
}

}  // namespace

int main(int argc, char** argv) {
  std::vector<char*> args = takeOptions(argc, argv);
  if (options().list) {
    for (const SoundServerKind& s : kSoundServers) std::printf("%s\n", s.name);
    return 0;
  }
  return bench::main(static_cast<int>(args.size()), args.data(), [] {
    using Kind = Target::Kind;
    bench::add(
        "heard",
        {{name("cues broken or lost"), "", 0, {Kind::kAtMost, 0}, "cues"},
         {name("dropouts inside cues"), "", 0, {Kind::kAtMost, 0}, ""},
         {name("onset, min"), "ms", 1, {Kind::kReport, 0}, ""},
         // One cycle of PipeWire's graph (21.3 ms) is the floor: a cue waits for the next one.
         {name("onset, median"), "ms", 1, {Kind::kAtMost, 13}, ""},
         {name("onset, max"), "ms", 1, {Kind::kAtMost, 24}, ""},
         {name("beep length, worst error"), "ms", 2, {Kind::kAtMost, 1}, ""},
         {name("music tone length, worst error"), "ms", 2, {Kind::kAtMost, 1}, ""},
         {name("music total"), "ms", 2, {Kind::kWithin, 700, 1}, "nominal"},
         {name("wake-ups at rest, program"), "", 0, {Kind::kAtMost, 0}, "seconds"},
         {name("CPU at rest, program"), "ms", 2, {Kind::kAtMost, 1}, "wall time"},
         {name("CPU at rest, server"), "ms", 2, {Kind::kReport, 0}, "the server alone, 10 s"},
         {name("wake-ups at rest, server"), "", 0, {Kind::kReport, 0}, "the server alone, 10 s"},
         {name("graph cycle changes and slow clients"), "", 0, {Kind::kAtMost, 0}, ""},
         {name("peak RSS"), "MB", 2, {Kind::kAtMost, 10}, ""}},
        heard);
  });
}
