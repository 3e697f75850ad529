// Ways out under pressure: the program waits at the height prompt, then a signal comes while
// the terminal has stopped reading (and the program's writes can go no further), or while
// input floods in without end, from a pipe on standard input or from the keyboard. The figure is
// the time from the signal to the end of the process, the pressure kept up meanwhile. The reference
// is the same signal to a program at rest.

#include <signal.h>
#include <sys/wait.h>

#include <string>
#include <thread>
#include <vector>

#include "support/report.hpp"
#include "support/session.hpp"

namespace {

using namespace bench;

enum class Pressure {
  kNone,
  kStalled,        // the terminal never read
  kEndlessPipe,    // standard input fed as fast as it is read
  kKeyboardFlood,  // keys typed as fast as they are read
};

bool ended(pid_t pid) {
  // Seen without reaping, so that the harness still reaps it.
  siginfo_t info{};
  return ::waitid(P_PID, pid, &info, WEXITED | WNOHANG | WNOWAIT) == 0 && info.si_pid != 0;
}

// Keeps the pressure up for one short step.
void press(testsupport::PtyProcess& program, Pressure pressure) {
  static const std::string pipeChunk(64 * 1024, '1');
  static const std::string keys(4096, '1');
  std::size_t n = 0;
  if (pressure == Pressure::kEndlessPipe) n = program.feedStdin(pipeChunk);
  if (pressure == Pressure::kKeyboardFlood) n = program.typeAhead(keys);
  if (pressure == Pressure::kStalled) {
    std::this_thread::sleep_for(200us);
    return;
  }
  program.readSome(64 * 1024, n == 0 ? 1ms : 0ms);
}

// From `sig` to the end of the process, in ms; negative when it did not end in 5 s.
double endAfter(int sig, Pressure pressure) {
  Session s({.stdinKind = pressure == Pressure::kEndlessPipe
                              ? testsupport::PtyOptions::Stdin::kFeed
                              : testsupport::PtyOptions::Stdin::kPty});
  s.send("k");
  if (!s.waitFor(atHeightPrompt)) return -1;
  testsupport::PtyProcess& program = s.process();
  if (pressure == Pressure::kStalled) {
    // Every continue sets the terminal up again and repaints it whole.
    program.pauseReading(true);
    for (int i = 0; i < 200; ++i) {
      ::kill(s.pid(), SIGCONT);
      std::this_thread::sleep_for(2ms);
    }
    program.fillOutput();
  } else if (pressure != Pressure::kNone) {
    for (auto busy = Clock::now() + 300ms; Clock::now() < busy;) press(program, pressure);
  }
  auto sent = Clock::now();
  ::kill(s.pid(), sig);
  for (auto deadline = sent + 5s; Clock::now() < deadline;) {
    if (ended(s.pid())) {
      double ms = std::chrono::duration<double, std::milli>(Clock::now() - sent).count();
      program.pauseReading(false);
      program.wait();
      return ms;
    }
    if (pressure == Pressure::kNone) {
      std::this_thread::sleep_for(200us);
    } else {
      press(program, pressure);
    }
  }
  program.pauseReading(false);
  return -1;
}

struct Way {
  int sig;
  Pressure pressure;
  const char* figure;
};
constexpr Way kWays[] = {
    {SIGTERM, Pressure::kStalled, "SIGTERM, terminal never read, to the end"},
    {SIGINT, Pressure::kStalled, "SIGINT, terminal never read, to the end"},
    {SIGHUP, Pressure::kStalled, "SIGHUP, terminal never read, to the end"},
    {SIGQUIT, Pressure::kStalled, "SIGQUIT, terminal never read, to the end"},
    {SIGTERM, Pressure::kEndlessPipe, "SIGTERM, endless pipe on standard input, to the end"},
    {SIGINT, Pressure::kEndlessPipe, "SIGINT, endless pipe on standard input, to the end"},
    {SIGQUIT, Pressure::kEndlessPipe, "SIGQUIT, endless pipe on standard input, to the end"},
    {SIGUSR1, Pressure::kEndlessPipe, "SIGUSR1, endless pipe on standard input, to the end"},
    {SIGTERM, Pressure::kKeyboardFlood, "SIGTERM, keyboard flood, to the end"},
    {SIGINT, Pressure::kKeyboardFlood, "SIGINT, keyboard flood, to the end"},
    {SIGQUIT, Pressure::kKeyboardFlood, "SIGQUIT, keyboard flood, to the end"},
    {SIGUSR1, Pressure::kKeyboardFlood, "SIGUSR1, keyboard flood, to the end"},
};

void wayOut(benchmark::State& state) {
  struct Ends {
    double pressed, atRest;
  };
  std::vector<Ends> ends(std::size(kWays));
  auto measure = [&](std::size_t i) {
    ends[i] = {endAfter(kWays[i].sig, kWays[i].pressure), endAfter(kWays[i].sig, Pressure::kNone)};
  };
  if (smoke()) {
    // Only that each way runs through: side by side, each session being mostly the program's
    // own waits (the intro, the slide) before the signal.
    std::vector<std::thread> ways;
    for (std::size_t i = 0; i < ends.size(); ++i) ways.emplace_back(measure, i);
    for (std::thread& way : ways) way.join();
  } else {
    for (std::size_t i = 0; i < ends.size(); ++i) measure(i);
  }
  for (std::size_t i = 0; i < ends.size(); ++i) {
    if (ends[i].pressed < 0 || ends[i].atRest < 0)
      return state.SkipWithError("the program did not end");
    record(state, kWays[i].figure, ends[i].pressed, ends[i].atRest);
  }
}

}  // namespace

int main(int argc, char** argv) {
  return bench::main(argc, argv, [] {
    std::vector<Figure> figures;
    for (const Way& way : kWays)
      figures.push_back({way.figure, "ms", 1, {Target::Kind::kAtMost, 100}, "at rest"});
    bench::add("way_out", figures, wayOut);
  });
}
