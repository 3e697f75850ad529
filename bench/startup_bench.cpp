// Start-up: from the program's start on a pseudo-terminal to the first byte of the intro's
// paint, the run of the driver stand-in included. The reference, measured in the same run, is
// how long the same harness takes to see the first byte of /bin/echo, a program that does
// nothing but start and write.

#include <string_view>

#include "support/report.hpp"
#include "support/session.hpp"

namespace {

using namespace bench;

constexpr std::string_view kFrameBegin = "\x1b[?2026h";

double millisecondsSince(Clock::time_point from, Clock::time_point to) {
  return std::chrono::duration<double, std::milli>(to - from).count();
}

void startup(benchmark::State& state) {
  double echo;
  {
    Session baseline({.binary = "/bin/echo"});
    auto first = baseline.waitOutput([](const std::string& out) { return !out.empty(); }, 5s);
    if (!first) return state.SkipWithError("/bin/echo wrote nothing");
    echo = millisecondsSince(baseline.started(), *first);
  }
  Session s;
  auto painted = s.waitOutput(
      [](const std::string& out) { return out.find(kFrameBegin) != std::string::npos; }, 5s);
  if (!painted) return state.SkipWithError("no intro paint");
  record(state, "start-up to the intro's paint", millisecondsSince(s.started(), *painted), echo);
}

}  // namespace

int main(int argc, char** argv) {
  return bench::main(argc, argv, [] {
    bench::add("startup",
               {{"start-up to the intro's paint",
                 "ms",
                 2,
                 {Target::Kind::kAtMost, 10},
                 "exec to first byte, /bin/echo"}},
               startup);
  });
}
