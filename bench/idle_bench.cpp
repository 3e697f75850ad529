// Idle cost: CPU time the real program uses, all its threads together, while it waits for a
// key at the choice on the result screen. The reference is the wall time of the wait. Run
// with no sound device (the target) and, for information, with a working stream on ALSA's
// null device, which rests between cues as on any device. The same wait through a real sound
// server, with the server's own cost, is in heard_bench.cpp.

#include <thread>

#include "support/report.hpp"
#include "support/session.hpp"

namespace {

using namespace bench;

double ms(std::chrono::nanoseconds d) {
  return std::chrono::duration<double, std::milli>(d).count();
}

void idle(benchmark::State& state, const std::string& figure, const std::string& alsaConfig) {
  SessionOptions options;
  options.env.push_back("ALSA_CONFIG_PATH=" + sourcePath(alsaConfig));
  Session s(options);
  if (!s.waitFrames(1)) return state.SkipWithError("no intro");
  s.send("k");
  if (!s.waitFor(atHeightPrompt)) return state.SkipWithError("no height prompt");
  s.send("1.80 70\r");
  if (!s.waitFor(atResult)) return state.SkipWithError("no result");
  std::this_thread::sleep_for(500ms);  // whatever follows the paint settles
  std::chrono::milliseconds wait = smoke() ? 500ms : 10s;
  std::size_t frames = s.frames();
  auto cpu0 = cpuTime(s.pid());
  Clock::time_point t0 = Clock::now();
  s.waitFrames(frames + 1, wait);  // reads the terminal meanwhile; nothing should come
  auto cpu1 = cpuTime(s.pid());
  Clock::time_point t1 = Clock::now();
  if (!cpu0 || !cpu1) return state.SkipWithError("no CPU clock for the process");
  if (s.frames() != frames) return state.SkipWithError("the program painted while idle");
  record(state, figure, ms(*cpu1 - *cpu0), ms(t1 - t0));
  s.send("o");
  if (s.exitStatus() != 0) return state.SkipWithError("no clean exit on o");
}

constexpr const char* kNoDevice = "idle CPU at the choice, no sound device";
constexpr const char* kNullStream = "idle CPU at the choice, stream on ALSA null";

}  // namespace

int main(int argc, char** argv) {
  return bench::main(argc, argv, [] {
    bench::add("idle_no_device", {{kNoDevice, "ms", 3, {Target::Kind::kAtMost, 1}, "wall time"}},
               [](benchmark::State& s) { idle(s, kNoDevice, "bench/no-sound-alsa.conf"); });
    bench::add("idle_null_stream",
               {{kNullStream, "ms", 3, {Target::Kind::kReport, 0}, "wall time"}},
               [](benchmark::State& s) { idle(s, kNullStream, "tests/null-alsa.conf"); });
  });
}
