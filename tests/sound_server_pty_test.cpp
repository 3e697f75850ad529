// The speaker through a real sound server: a PulseAudio of the test's own with a null sink,
// its monitor recorded. A cue is heard as the tone it is, and between cues the program leaves
// the server free to suspend its sink. Skipped, with the reason, where the server cannot run.

#include <gtest/gtest.h>
#include <sys/wait.h>

#include <thread>

#include "support/live_screen.hpp"
#include "support/program_screens.hpp"
#include "support/pty_process.hpp"
#include "support/pulse_server.hpp"

namespace {

using namespace testsupport;
using namespace std::chrono_literals;

bool eventually(const std::function<bool()>& done, std::chrono::seconds limit) {
  for (auto end = std::chrono::steady_clock::now() + limit; std::chrono::steady_clock::now() < end;
       std::this_thread::sleep_for(50ms)) {
    if (done()) return true;
  }
  return false;
}

TEST(SoundServer, TheBeepIsHeardAndTheSinkSuspendsAtThePrompt) {
  PulseServer server;
  if (!server.failure().empty()) GTEST_SKIP() << server.failure();
  MonitorRecording recording(server);
  ASSERT_TRUE(recording.started());

  Sandbox dir;
  PtyOptions options{.cwd = dir.path()};
  for (const std::string& e : server.env()) options.env.push_back(e);
  PtyProcess program(options);
  LiveScreen live(program);
  ASSERT_TRUE(program.waitFrames(1));
  std::this_thread::sleep_for(3s);  // a server's first mix for a new client may take 2 s
  program.send("k");
  ASSERT_TRUE(live.waitFor(waitingAtHeightPrompt));
  std::this_thread::sleep_for(300ms);  // the recording catches up
  recording.stop();                    // a recorded monitor keeps the sink awake

  // The beep at the height prompt: a tone of 455 Hz that lasts about its 200 ms and ends. On
  // a loaded machine the server may drop a few milliseconds inside it, which the recording
  // shows as pieces; how whole and how exact each tone is heard is the benchmark's to measure.
  std::vector<HeardTone> tones = tonesIn(recording.samples());
  ASSERT_FALSE(tones.empty()) << "no beep heard";
  // Each piece is the beep's tone; a piece of a few milliseconds gives its frequency only
  // roughly, a long one to within half a hertz.
  auto seconds = [](const HeardTone& t) { return (t.end - t.start) / MonitorRecording::kRate; };
  const HeardTone* longest = &tones.front();
  for (const HeardTone& t : tones) {
    EXPECT_NEAR(t.hz, 455.06, 5.0);
    if (seconds(t) > seconds(*longest)) longest = &t;
  }
  if (seconds(*longest) >= 0.100) {
    EXPECT_NEAR(longest->hz, 455.06, 0.5);
  }
  double heard = (tones.back().end - tones.front().start) / MonitorRecording::kRate;
  EXPECT_GE(heard, 0.150);
  EXPECT_LE(heard, 0.400);

  // Waiting at the prompt, nothing plays: the sink suspends.
  EXPECT_TRUE(eventually([&] { return server.sinkState() == "SUSPENDED"; }, 10s))
      << server.sinkState();

  program.send("\x04");  // end of input
  auto status = program.wait();
  ASSERT_TRUE(status);
  ASSERT_TRUE(WIFEXITED(*status));
  EXPECT_EQ(WEXITSTATUS(*status), 0);
  EXPECT_EQ(program.stderrText(), "");
}

}  // namespace
