// What is heard, through a real sound server: a PulseAudio of the benchmark's own (a null
// sink at 48 kHz on a private runtime directory, suspending after 1 s idle), its monitor
// recorded while the real program goes through rounds of the cycle, each cue after a couple
// of seconds of silence (the stream has rested by then). From the recording: each tone's
// frequency and length, the music's total, and the latency from the moment the program
// sounded a cue (the frame painted just before it: the refusal's Enter, the weight screen,
// the weight's Enter; for the banner's beep the slide's last step and the 200 ms the
// program waits after it) to the cue's onset, as the recording reached us. Then, with the
// recording stopped (a recorded monitor keeps the sink awake), the idle CPU of program and
// server over 10 s at the choice, the sink's state there, and the program's peak memory.

#include <algorithm>
#include <cmath>
#include <thread>

#include "support/pulse_server.hpp"
#include "support/report.hpp"
#include "support/session.hpp"

namespace {

using namespace bench;
using testsupport::HeardTone;
using testsupport::MonitorRecording;
using testsupport::PulseServer;

constexpr double kRate = MonitorRecording::kRate;
constexpr double kBeepHz = 1193181.0 / 2622;
constexpr auto kSlideStep = 200ms;  // the banner's slide waits this long after each step
struct Step {
  double hz;
  double ms;
};
constexpr Step kMusic[] = {{1193181.0 / 1193, 100},
                           {1193181.0 / 11931, 200},
                           {1193181.0 / 2622, 100},
                           {1193181.0 / 954, 100},
                           {1193181.0 / 5965, 200}};

constexpr const char* kBroken = "heard: cues broken or lost";
constexpr const char* kDropouts = "heard: dropouts inside cues";
constexpr const char* kFrequency = "heard: tone frequency, worst error";
constexpr const char* kBeepLength = "heard: beep length, worst error";
constexpr const char* kMusicLength = "heard: music tone length, worst error";
constexpr const char* kMusicTotal = "heard: music total";
constexpr const char* kLatency = "heard: frame to tone onset, worst";
constexpr const char* kIdleProgram = "idle CPU at the choice, PulseAudio, program";
constexpr const char* kIdleServer = "idle CPU at the choice, PulseAudio, server";
constexpr const char* kSuspended = "sink suspended at the choice (1 = yes)";
constexpr const char* kMemory = "peak RSS over the session, PulseAudio";

double ms(std::chrono::nanoseconds d) {
  return std::chrono::duration<double, std::milli>(d).count();
}

// Reads the terminal for `span`, so that every frame is timed as it comes.
void pump(Session& s, std::chrono::milliseconds span) {
  s.waitFor([](const VtermScreen&) { return false; }, span);
}

// One round from the height prompt to the result: a refused height, then 1.80 and 70, with
// `silence` before each key that brings a cue.
bool round(Session& s, std::chrono::milliseconds silence) {
  if (!s.waitFor(atHeightPrompt)) return false;
  pump(s, silence);
  if (!s.typeEchoed("0.59")) return false;
  s.send("\r");
  if (!s.waitFor(
          [](const VtermScreen& v) { return atHeightPrompt(v) && typingCleared(v, 28, 32); }))
    return false;
  pump(s, silence);
  if (!s.typeEchoed("1.80")) return false;
  s.send("\r");
  if (!s.waitFor(atWeightPrompt)) return false;
  pump(s, silence);
  if (!s.typeEchoed("70")) return false;
  s.send("\r");
  return s.waitFor(atResult, 5s);
}

void heard(benchmark::State& state) {
  PulseServer server;
  if (!server.failure().empty()) return state.SkipWithError(server.failure().c_str());
  auto recording = std::make_unique<MonitorRecording>(server);
  if (!recording->started()) return state.SkipWithError("parec did not start");
  SessionOptions options;
  for (const std::string& e : server.env()) options.env.push_back(e);
  Session s(options);
  if (!s.waitFrames(1)) return state.SkipWithError("no intro");
  std::chrono::milliseconds silence = smoke() ? 300ms : 2000ms;
  int rounds = smoke() ? 1 : 3;
  pump(s, silence);
  std::vector<Clock::time_point> roundStarts;
  for (int r = 0; r < rounds; ++r) {
    roundStarts.push_back(Clock::now());
    s.send(r == 0 ? "k" : "h");
    if (!round(s, silence)) return state.SkipWithError("a round did not reach the result");
  }
  pump(s, 500ms);  // the music's end reaches the recording
  recording->stop();

  int dropouts = 0;
  std::vector<HeardTone> tones = testsupport::tonesIn(recording->samples(), &dropouts);
  // Each round: three beeps (height, refusal, weight) and the music's five tones.
  // Cues as heard: a beep is one tone after silence, the music five tones without a gap.
  std::vector<std::vector<HeardTone>> cues;
  for (const HeardTone& t : tones) {
    if (t.afterSilence || cues.empty()) cues.emplace_back();
    cues.back().push_back(t);
  }
  int broken = std::abs(static_cast<int>(cues.size()) - rounds * 4);
  double worstHz = 0, worstBeep = 0, worstTone = 0, worstTotal = 0, latency = 0;
  const std::vector<Clock::time_point>& frames = s.frameTimes();
  auto lastRound = roundStarts.end();
  auto lengthOf = [](const HeardTone& t) { return (t.end - t.start) * 1000 / kRate; };
  for (const std::vector<HeardTone>& cue : cues) {
    if (cue.size() == 1) {
      worstHz = std::max(worstHz, std::abs(cue[0].hz - kBeepHz));
      worstBeep = std::max(worstBeep, std::abs(lengthOf(cue[0]) - 200));
    } else if (cue.size() == std::size(kMusic)) {
      double total = 0;
      for (std::size_t k = 0; k < cue.size(); ++k) {
        worstHz = std::max(worstHz, std::abs(cue[k].hz - kMusic[k].hz));
        worstTone = std::max(worstTone, std::abs(lengthOf(cue[k]) - kMusic[k].ms));
        total += lengthOf(cue[k]);
      }
      worstTotal = std::max(worstTotal, std::abs(total - 700));
    } else {
      ++broken;
      continue;
    }
    Clock::time_point onset = recording->arrivalOf(static_cast<std::size_t>(cue[0].start));
    auto before = std::upper_bound(frames.begin(), frames.end(), onset);
    if (before == frames.begin()) return state.SkipWithError("a tone before any frame");
    Clock::time_point due = *(before - 1);
    // A round's first cue follows the banner's last step of the slide after the program's
    // own delay(200): the tone is due then.
    auto round = std::upper_bound(roundStarts.begin(), roundStarts.end(), onset);
    if (round != roundStarts.begin() && (round - 1) != lastRound) {
      lastRound = round - 1;
      due += kSlideStep;
    }
    latency = std::max(latency, ms(onset - due));
  }
  recording.reset();

  // Idle at the choice, nothing recorded: the stream rests and the sink may suspend.
  pump(s, 2000ms);
  std::chrono::milliseconds wait = smoke() ? 500ms : 10s;
  auto program0 = cpuTime(s.pid());
  auto server0 = cpuTime(server.pid());
  Clock::time_point t0 = Clock::now();
  std::size_t framesBefore = s.frames();
  pump(s, wait);
  auto program1 = cpuTime(s.pid());
  auto server1 = cpuTime(server.pid());
  Clock::time_point t1 = Clock::now();
  std::string sink = server.sinkState();
  auto peak = peakResident(s.pid());
  if (!program0 || !program1 || !server0 || !server1 || !peak) {
    return state.SkipWithError("no CPU clock or VmHWM for the processes");
  }
  if (s.frames() != framesBefore) return state.SkipWithError("the program painted while idle");
  s.send("o");
  if (s.exitStatus() != 0) return state.SkipWithError("no clean exit on o");

  record(state, kBroken, broken);
  record(state, kDropouts, dropouts);
  record(state, kFrequency, worstHz);
  record(state, kBeepLength, worstBeep);
  record(state, kMusicLength, worstTone);
  record(state, kMusicTotal, 700 + worstTotal, 700);
  record(state, kLatency, latency);
  record(state, kIdleProgram, ms(*program1 - *program0), ms(t1 - t0));
  record(state, kIdleServer, ms(*server1 - *server0), ms(t1 - t0));
  record(state, kSuspended, sink == "SUSPENDED" ? 1 : 0);
  record(state, kMemory, static_cast<double>(*peak) / 1e6);
}

}  // namespace

int main(int argc, char** argv) {
  return bench::main(argc, argv, [] {
    bench::add("heard",
               {{kBroken, "", 0, {Target::Kind::kAtMost, 0}, ""},
                {kDropouts, "", 0, {Target::Kind::kAtMost, 0}, ""},
                {kFrequency, "Hz", 2, {Target::Kind::kAtMost, 0.5}, ""},
                {kBeepLength, "ms", 2, {Target::Kind::kAtMost, 1}, ""},
                {kMusicLength, "ms", 2, {Target::Kind::kAtMost, 1}, ""},
                {kMusicTotal, "ms", 2, {Target::Kind::kWithin, 700, 1}, "nominal"},
                {kLatency, "ms", 2, {Target::Kind::kAtMost, 10}, ""},
                {kIdleProgram, "ms", 2, {Target::Kind::kAtMost, 1}, "wall time"},
                {kIdleServer, "ms", 2, {Target::Kind::kReport, 0}, "wall time"},
                {kSuspended, "", 0, {Target::Kind::kWithin, 1, 0}, ""},
                {kMemory, "MB", 2, {Target::Kind::kAtMost, 10}, ""}},
               heard);
  });
}
