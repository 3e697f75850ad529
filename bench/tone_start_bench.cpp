// Tone start: from sound() to the first sample of the tone leaving the synthesis, i.e. the
// audio callback that renders it (Speaker::renderedAt(at) - at), on a working stream through
// ALSA's null device. The reference beside it is what the back end itself reports it adds
// before a sample is heard (outputLatency()).

#include <cstdlib>
#include <thread>

#include "pc/machine.hpp"
#include "support/report.hpp"
#include "support/session.hpp"

namespace {

using namespace bench;

constexpr int kTonesPerRun = 10;
constexpr const char* kFigure = "tone start, worst of 10 tones";

double ms(std::chrono::nanoseconds d) {
  return std::chrono::duration<double, std::milli>(d).count();
}

std::optional<Clock::time_point> awaitRendered(const pc::Speaker& speaker, Clock::time_point at) {
  auto deadline = Clock::now() + 500ms;
  while (Clock::now() < deadline) {
    if (auto rendered = speaker.renderedAt(at)) return rendered;
    std::this_thread::sleep_for(100us);
  }
  return std::nullopt;
}

void toneStart(benchmark::State& state) {
  ::setenv("ALSA_CONFIG_PATH", sourcePath("tests/null-alsa.conf").c_str(), 1);
  pc::Machine& machine = pc::Machine::boot({.terminal = false,
                                            .stdinFd = -1,
                                            .audio = pc::Speaker::Output::kDevice,
                                            .virtualClock = false});
  const pc::Speaker& speaker = machine.speaker();
  for (int i = 0; i < 500 && speaker.deviceState() == pc::AudioOut::State::kStarting; ++i) {
    std::this_thread::sleep_for(10ms);
  }
  if (speaker.deviceState() != pc::AudioOut::State::kWorking) {
    return state.SkipWithError("the stream on ALSA's null device does not work");
  }
  std::this_thread::sleep_for(50ms);
  std::chrono::nanoseconds worst{0};
  for (int i = 0; i < kTonesPerRun; ++i) {
    machine.sound(455 + 100 * i);
    Clock::time_point at = speaker.recentEvents().back().at;
    auto rendered = awaitRendered(speaker, at);
    if (!rendered) return state.SkipWithError("a tone was never rendered");
    worst = std::max(worst, std::chrono::nanoseconds(*rendered - at));
    std::this_thread::sleep_for(20ms);
    machine.nosound();
    std::this_thread::sleep_for(30ms);
  }
  record(state, kFigure, ms(worst), ms(speaker.outputLatency()));
}

}  // namespace

int main(int argc, char** argv) {
  return bench::main(argc, argv, [] {
    bench::add("tone_start",
               {{kFigure, "ms", 3, {Target::Kind::kAtMost, 10}, "back end's outputLatency()"}},
               toneStart);
  });
}
