// Timing of the slide and of the result's tune.
//
// Slide: the real program on a pseudo-terminal; each of the seven steps begins when its frame
// arrives, and the seventh ends when the beep after it starts. Run without a sound device, the
// beep rings the terminal bell, so its start arrives as a frame of its own (a BEL).
//
// Tune: music() in this process on a machine with no terminal and the real clock, played to
// a device that records what it is given (ALSA's null device behind its file plugin); each
// tone's length as the recording holds it.

#include <string>
#include <string_view>
#include <thread>

#include "pc/machine.hpp"
#include "screen/cues.hpp"
#include "support/frame_end.hpp"
#include "support/memory_machine.hpp"
#include "support/program_screens.hpp"
#include "support/pulse_server.hpp"
#include "support/recording_device.hpp"
#include "support/report.hpp"
#include "support/scoped_env.hpp"
#include "support/session.hpp"

namespace {

using namespace bench;

using testsupport::kFrameEnd;
constexpr int kSlideSteps = 7;
constexpr double kSlideStepMs = 200;
constexpr double kTones[5] = {100, 200, 100, 100, 200};  // music()'s lengths, ms

double ms(Clock::duration d) { return std::chrono::duration<double, std::milli>(d).count(); }

std::string stepName(int step) { return "slide step " + std::to_string(step); }
std::string toneName(int tone) { return "music tone " + std::to_string(tone); }

// The bytes of frame `index` (0-based) in the paint stream.
std::string_view frameBytes(std::string_view out, std::size_t index) {
  std::size_t begin = 0;
  for (std::size_t i = 0;; ++i) {
    std::size_t end = out.find(kFrameEnd, begin);
    if (end == std::string_view::npos) return {};
    end += kFrameEnd.size();
    if (i == index) return out.substr(begin, end - begin);
    begin = end;
  }
}

void slide(benchmark::State& state) {
  SessionOptions options;
  options.env.push_back("ALSA_CONFIG_PATH=" + sourcePath("bench/no-sound-alsa.conf"));
  Session s(options);
  if (!s.waitFor(testsupport::atIntro)) return state.SkipWithError("no intro");
  // The intro may take more than one frame (its Persian rows wait for the terminal's UTF-8
  // answer); the slide's seven positions follow, then the beep's bell.
  const std::size_t first = s.frames();
  s.send("k");
  if (!s.waitFrames(first + kSlideSteps + 1, 6s)) {
    return state.SkipWithError("the slide did not come");
  }
  if (frameBytes(s.output(), first + kSlideSteps).find('\a') == std::string_view::npos) {
    return state.SkipWithError("the frame after the slide holds no bell (a sound device works?)");
  }
  const auto& t = s.frameTimes();
  for (int step = 1; step <= kSlideSteps; ++step) {
    record(state, stepName(step), ms(t[first + step] - t[first + step - 1]), kSlideStepMs);
  }
  record(state, "slide, 7 steps", ms(t[first + kSlideSteps] - t[first]),
         kSlideSteps * kSlideStepMs);
}

void music(benchmark::State& state) {
  testsupport::RecordingDevice device;
  testsupport::ScopedEnv alsa("ALSA_CONFIG_PATH", device.config());
  pc::Machine& machine =
      testsupport::bootMemoryMachine(false, std::nullopt, pc::Speaker::Output::kDevice);
  varmotis::music();
  machine.delay(0ms);
  for (int i = 0; i < 500 && (device.streamOpen() || device.streams().size() < 2); ++i) {
    std::this_thread::sleep_for(10ms);
  }
  auto streams = device.streams();
  if (streams.empty()) return state.SkipWithError("nothing recorded");
  std::vector<testsupport::HeardTone> tones = testsupport::tonesIn(streams.back());
  if (tones.size() != 5) return state.SkipWithError("music() did not give five tones");
  double total = 0;
  for (int tone = 0; tone < 5; ++tone) {
    const testsupport::HeardTone& t = tones[tone];
    record(state, toneName(tone + 1), (t.end - t.start) * 1000 / 48000, kTones[tone]);
    total += kTones[tone];
  }
  record(state, "music, 5 tones", (tones[4].end - tones[0].start) * 1000 / 48000, total);
}

std::vector<Figure> slideFigures() {
  std::vector<Figure> f;
  for (int step = 1; step <= kSlideSteps; ++step) {
    f.push_back({stepName(step), "ms", 3, {Target::Kind::kWithin, kSlideStepMs, 2}, "nominal"});
  }
  f.push_back({"slide, 7 steps",
               "ms",
               3,
               {Target::Kind::kWithin, kSlideSteps * kSlideStepMs, 2},
               "nominal"});
  return f;
}

std::vector<Figure> musicFigures() {
  std::vector<Figure> f;
  double total = 0;
  for (int tone = 0; tone < 5; ++tone) {
    f.push_back({toneName(tone + 1), "ms", 3, {Target::Kind::kWithin, kTones[tone], 2}, "nominal"});
    total += kTones[tone];
  }
  f.push_back({"music, 5 tones", "ms", 3, {Target::Kind::kWithin, total, 2}, "nominal"});
  return f;
}

}  // namespace

int main(int argc, char** argv) {
  return bench::main(argc, argv, [] {
    bench::add("slide", slideFigures(), slide);
    bench::add("music", musicFigures(), music);
  });
}
