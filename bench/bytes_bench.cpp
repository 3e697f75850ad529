// Bytes sent to the terminal for the fixed session (the intro, a refused 0.59, 1.80 and 70,
// the result, exit on o), against three references: the lower bound of a cell-by-cell painter
// (lower_bound.hpp) for the bytes inside the frames and ncursesw painting the same frames for
// the whole session's bytes, both computed from the same run's frames, and the session's
// bytes as recorded earlier. Under xterm-256color in truecolor (COLORTERM) and in 256 colours,
// and under a TERM with no terminfo entry (the program's safe subset; ncursesw on an entry that
// describes that subset). Run without a sound device, so each beep rings the terminal bell.
//
// For diagnosis: VARMOTIS_BENCH_VERBOSE=1 lists each frame's bytes (program, lower bound,
// ncursesw) on standard error; VARMOTIS_BENCH_DUMP=<path> writes both byte streams to
// <path>.program and <path>.ncursesw.

#include <cstdio>
#include <cstdlib>

#include "curses_painter.hpp"
#include "frames.hpp"
#include "lower_bound.hpp"
#include "support/report.hpp"
#include "support/session.hpp"

namespace {

using namespace bench;

struct Mode {
  const char* name;
  const char* term;  // the program's TERM
  Colours colours;
  const char* colorterm;  // nullptr: not set
  const char* cursesTerm;
  const char* cursesTerminfo;
  // The session's bytes as recorded before cells were held back until the terminal's UTF-8
  // answer, the override went before right-to-left rows and no ECH reached the right edge:
  // what came since may cost at most 2 % more.
  double recorded;
};

constexpr Mode kTrueColor{"truecolor", "xterm-256color",        Colours::kDirect,
                          "truecolor", "xterm-varmotis-direct", BENCH_TERMINFO,
                          6915};
constexpr Mode k256{
    "256 colours", "xterm-256color", Colours::kIndexed, nullptr, "xterm-256color", "", 6484};
constexpr Mode kSafe{"safe subset", "varmotis-no-such-terminal", Colours::kIndexed,
                     nullptr,       "ansi-varmotis-safe",        BENCH_TERMINFO,
                     16775};

std::string framesFigure(const Mode& m) { return std::string("bytes in frames, ") + m.name; }
std::string sessionFigure(const Mode& m) { return std::string("bytes of the session, ") + m.name; }
std::string recordedFigure(const Mode& m) {
  return std::string("bytes of the session against the recorded, ") + m.name;
}

bool verbose() { return std::getenv("VARMOTIS_BENCH_VERBOSE") != nullptr; }

void bytes(benchmark::State& state, const Mode& mode) {
  SessionOptions options;
  options.env = {std::string("TERM=") + mode.term, "LANG=C.UTF-8",
                 "ALSA_CONFIG_PATH=" + sourcePath("bench/no-sound-alsa.conf")};
  if (mode.colorterm) options.env.push_back(std::string("COLORTERM=") + mode.colorterm);
  Session s(options);
  if (!toResult(s)) return state.SkipWithError("the session did not reach the result");
  s.send("o");
  if (s.exitStatus() != 0) return state.SkipWithError("no clean exit on o");
  const std::string& out = s.output();

  std::vector<Frame> frames = framesOf(out, mode.colours);
  auto bound = lowerBound(frames, mode.colours);
  if (!bound) return state.SkipWithError("blinking cells: not in the lower bound's model");

  CursesPainter curses(mode.cursesTerm, mode.cursesTerminfo, mode.colours);
  if (!curses.ok()) return state.SkipWithError("ncursesw did not start on its terminfo entry");
  for (const Frame& f : frames) curses.paint(f);
  std::string reference = curses.finish();
  std::vector<Frame> cursesFrames = framesOf(reference, mode.colours);
  int wrong = mismatches(frames, cursesFrames);
  if (wrong != 0) return state.SkipWithError("ncursesw's frames do not look like the program's");

  std::size_t inFrames = frameBytes(out);
  if (const char* dump = std::getenv("VARMOTIS_BENCH_DUMP")) {
    if (std::FILE* f = std::fopen((std::string(dump) + ".program").c_str(), "wb")) {
      std::fwrite(out.data(), 1, out.size(), f);
      std::fclose(f);
    }
    if (std::FILE* f = std::fopen((std::string(dump) + ".ncursesw").c_str(), "wb")) {
      std::fwrite(reference.data(), 1, reference.size(), f);
      std::fclose(f);
    }
  }
  if (verbose()) {
    std::fprintf(stderr,
                 "%s: %zu frames; program %zu bytes (%zu in frames); lower bound %zu (glyphs %zu, "
                 "colours %zu, moves %zu, framing %zu, %zu changed cells); ncursesw %zu (%zu in "
                 "frames)\n",
                 mode.name, frames.size(), out.size(), inFrames, bound->total, bound->glyphs,
                 bound->colours, bound->moves, bound->framing, bound->changedCells,
                 reference.size(), frameBytes(reference));
    for (std::size_t i = 0; i < frames.size(); ++i) {
      std::size_t part = bound->upToFrame[i] - (i > 0 ? bound->upToFrame[i - 1] : 0);
      std::fprintf(stderr, "  frame %2zu: program %5zu, lower bound %5zu, ncursesw %5zu\n", i + 1,
                   frames[i].bytes, part, cursesFrames[i].bytes);
    }
  }
  record(state, framesFigure(mode), static_cast<double>(inFrames),
         static_cast<double>(bound->total));
  record(state, sessionFigure(mode), static_cast<double>(out.size()),
         static_cast<double>(reference.size()));
  record(state, recordedFigure(mode), static_cast<double>(out.size()), mode.recorded);
}

void declare(const Mode& mode) {
  bench::add(std::string("bytes/") + mode.name,
             {{framesFigure(mode), "B", 0, {Target::Kind::kAtMostTimes, 1.3}, "lower bound"},
              {sessionFigure(mode), "B", 0, {Target::Kind::kAtMostTimes, 1.0}, "ncursesw"},
              {recordedFigure(mode), "B", 0, {Target::Kind::kAtMostTimes, 1.02}, "recorded"}},
             [&mode](benchmark::State& s) { bytes(s, mode); });
}

}  // namespace

int main(int argc, char** argv) {
  return bench::main(argc, argv, [] {
    declare(kTrueColor);
    if (!bench::smoke()) {
      declare(k256);
      declare(kSafe);
    }
  });
}
