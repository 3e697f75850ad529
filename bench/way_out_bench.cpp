// A way out through a stalled terminal: the program waits at the height prompt, the
// terminal stops reading and is resized back and forth until the program's writes can
// go no further, then a signal comes. The figure is the time from the signal to the
// end of the process, the terminal still not read. The reference is the same signal to
// a program whose terminal reads on.

#include <signal.h>
#include <sys/wait.h>

#include <string>
#include <thread>

#include "support/report.hpp"
#include "support/session.hpp"

namespace {

using namespace bench;

// From `sig` to the end of the process, in ms; negative when it did not end in 5 s.
double endAfter(int sig, bool stalled) {
  Session s;
  s.send("k");
  if (!s.waitFor(atHeightPrompt)) return -1;
  testsupport::PtyProcess& program = s.process();
  if (stalled) {
    program.pauseReading(true);
    for (int i = 0; i < 64; ++i) {
      program.resize(i % 2 == 0 ? 26 : 25, 80);
      std::this_thread::sleep_for(5ms);
    }
  }
  auto sent = Clock::now();
  ::kill(s.pid(), sig);
  // Seen without reaping, so that the harness still reaps it.
  for (auto deadline = sent + 5s; Clock::now() < deadline;) {
    siginfo_t info{};
    if (::waitid(P_PID, s.pid(), &info, WEXITED | WNOHANG | WNOWAIT) == 0 && info.si_pid != 0) {
      double ms = std::chrono::duration<double, std::milli>(Clock::now() - sent).count();
      program.pauseReading(false);
      program.wait();
      return ms;
    }
    std::this_thread::sleep_for(200us);
  }
  program.pauseReading(false);
  return -1;
}

struct Way {
  int sig;
  const char* figure;
};
constexpr Way kWays[] = {{SIGTERM, "SIGTERM, terminal never read, to the end"},
                         {SIGINT, "SIGINT, terminal never read, to the end"},
                         {SIGHUP, "SIGHUP, terminal never read, to the end"},
                         {SIGQUIT, "SIGQUIT, terminal never read, to the end"}};

void wayOut(benchmark::State& state) {
  for (const Way& way : kWays) {
    double stalled = endAfter(way.sig, true);
    double reading = endAfter(way.sig, false);
    if (stalled < 0 || reading < 0) return state.SkipWithError("the program did not end");
    record(state, way.figure, stalled, reading);
  }
}

}  // namespace

int main(int argc, char** argv) {
  return bench::main(argc, argv, [] {
    std::vector<Figure> figures;
    for (const Way& way : kWays)
      figures.push_back({way.figure, "ms", 1, {Target::Kind::kAtMost, 100}, "terminal reading"});
    bench::add("way_out", figures, wayOut);
  });
}
