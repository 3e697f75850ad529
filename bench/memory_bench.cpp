// Peak resident memory (VmHWM) of the real program over the fixed session, read at the result
// screen just before the exit key. The reference, from the same run, is the peak at the intro.
// Two more sessions pipe a height of any length: their figure is how far the peak grew past
// the intro's while the number was read.
// Run with the system's sound set-up and with a working stream on ALSA's null device; the
// figure through a real sound server is in heard_bench.cpp.

#include <optional>
#include <string>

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

// The growth of the peak over a session whose height comes piped as one long number (with what
// follows it on the line) and whose result is reached without typing.
void pipedNumber(benchmark::State& state, const std::string& figure, const std::string& input) {
  SessionOptions options;
  options.stdinKind = testsupport::PtyOptions::Stdin::kFeed;
  Session s(options);
  if (!s.waitFrames(1)) return state.SkipWithError("no intro");
  auto atIntro = peakResident(s.pid());
  s.send("k");
  if (!s.waitFor(atHeightPrompt)) return state.SkipWithError("no height prompt");
  if (!s.process().feedAll(input, 60s)) return state.SkipWithError("the input was not read");
  if (!s.waitFor(atResult, 60s)) return state.SkipWithError("the session did not reach the result");
  auto atEnd = peakResident(s.pid());
  if (!atIntro || !atEnd) return state.SkipWithError("no VmHWM for the process");
  s.send("o");
  if (s.exitStatus() != 0) return state.SkipWithError("no clean exit on o");
  record(state, figure, static_cast<double>(*atEnd - *atIntro) / kMegabyte, *atIntro / kMegabyte);
}

constexpr const char* kZeros = "peak RSS growth, piped 1.8 and 100,000 zeros";
constexpr const char* kDigits = "peak RSS growth, piped 48 MB of digits";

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
    bench::add("memory_piped_zeros",
               {{kZeros, "MB", 2, {Target::Kind::kAtMost, 8}, "peak at the intro"}},
               [](benchmark::State& s) {
                 pipedNumber(s, kZeros, "1.8" + std::string(100'000, '0') + " 70\n");
               });
    bench::add("memory_piped_digits",
               {{kDigits, "MB", 2, {Target::Kind::kAtMost, 8}, "peak at the intro"}},
               [](benchmark::State& s) {
                 pipedNumber(s, kDigits, std::string(48'000'000, '9') + " 1.8 70\n");
               });
  });
}
