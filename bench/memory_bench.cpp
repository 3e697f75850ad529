// Peak resident memory (VmHWM) of the real program over the fixed session, read at the result
// screen just before the exit key. The reference, from the same run, is the peak at the intro.
// Run with the system's sound set-up and with a working stream on ALSA's null device; the
// figure through a real sound server is in heard_bench.cpp.

#include <optional>

#include "support/report.hpp"
#include "support/session.hpp"

namespace {

using namespace bench;

constexpr double kMegabyte = 1e6;

void memory(benchmark::State& state, const std::string& figure,
            const std::optional<std::string>& alsaConfig) {
  SessionOptions options;
  if (alsaConfig) options.env.push_back("ALSA_CONFIG_PATH=" + sourcePath(*alsaConfig));
  Session s(options);
  if (!s.waitFrames(1)) return state.SkipWithError("no intro");
  auto atIntro = peakResident(s.pid());
  if (!toResult(s)) return state.SkipWithError("the session did not reach the result");
  auto atEnd = peakResident(s.pid());
  if (!atIntro || !atEnd) return state.SkipWithError("no VmHWM for the process");
  s.send("o");
  if (s.exitStatus() != 0) return state.SkipWithError("no clean exit on o");
  record(state, figure, *atEnd / kMegabyte, *atIntro / kMegabyte);
}

constexpr const char* kSystem = "peak RSS over the session, system sound set-up";
constexpr const char* kNullStream = "peak RSS over the session, stream on ALSA null";

}  // namespace

int main(int argc, char** argv) {
  return bench::main(argc, argv, [] {
    bench::add("memory_system", {{kSystem, "MB", 2, {Target::Kind::kAtMost, 10}, "at the intro"}},
               [](benchmark::State& s) { memory(s, kSystem, std::nullopt); });
    bench::add("memory_null_stream",
               {{kNullStream, "MB", 2, {Target::Kind::kAtMost, 10}, "at the intro"}},
               [](benchmark::State& s) { memory(s, kNullStream, "tests/null-alsa.conf"); });
  });
}
