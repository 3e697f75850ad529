// The speaker through a real sound server: a PulseAudio of the test's own with a null sink,
// its monitor recorded. A cue is heard as the tone it is, and between cues the program leaves
// the server free to suspend its sink. A server that goes away, hangs or comes back: the bell
// stands in once for each cue that cannot be played, nothing runs between cues, and the
// program ends at once. Skipped, with the reason, where the server cannot run. Without a
// sound device, every cue rings once, however close it follows the one before; a pulse device
// without its server plays to its fallback.

#include <gtest/gtest.h>
#include <signal.h>
#include <sys/wait.h>
#include <time.h>

#include <cmath>
#include <fstream>
#include <thread>

#include "support/live_screen.hpp"
#include "support/pipewire_server.hpp"
#include "support/program_screens.hpp"
#include "support/pty_process.hpp"
#include "support/pulse_server.hpp"
#include "support/sound_servers.hpp"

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

// CPU time of the whole process so far.
std::chrono::nanoseconds cpuOf(pid_t pid) {
  clockid_t clock;
  timespec t{};
  if (clock_getcpuclockid(pid, &clock) != 0 || clock_gettime(clock, &t) != 0) return {};
  return std::chrono::seconds(t.tv_sec) + std::chrono::nanoseconds(t.tv_nsec);
}

// Resident memory now, in KiB.
long residentKb(pid_t pid) {
  std::ifstream status("/proc/" + std::to_string(pid) + "/status");
  for (std::string key; status >> key;) {
    if (key == "VmRSS:") {
      long kb = 0;
      status >> kb;
      return kb;
    }
  }
  return 0;
}

std::string sourceFile(const char* relative) {
  return std::string(VARMOTIS_SOURCE_DIR) + "/" + relative;
}

// The program at its height prompt (its beep over), reaching `server` or, without one, an
// ALSA configuration with no device at all.
struct Program {
  explicit Program(const SoundServer* server, bool jobControl = false)
      : options{.cwd = dir.path(), .jobControl = jobControl},
        process((setUp(server), options)),
        live(process) {}
  void setUp(const SoundServer* server) {
    if (server != nullptr) {
      for (const std::string& e : server->env()) options.env.push_back(e);
    } else {
      options.env.push_back("ALSA_CONFIG_PATH=" + sourceFile("tests/no-pcm-alsa.conf"));
    }
  }
  bool toHeightPrompt() {
    if (!process.waitFrames(1)) return false;
    process.send("k");
    return live.waitFor(waitingAtHeightPrompt) && settle();
  }
  // Lets a cue end: the prompt is redrawn only after it.
  bool settle() {
    std::this_thread::sleep_for(400ms);
    live.update();
    return true;
  }
  // A refused height: one beep.
  bool refuse() {
    process.send("0.59\r");
    bool back = live.waitFor(
        [](const VtermScreen& v) { return waitingAtHeightPrompt(v) && typingCleared(v, 28, 32); });
    return back && settle();
  }
  // Ends by end of input, or by "o" at the result; how long that took.
  std::chrono::milliseconds exitTime(const char* keys = "\x04") {
    auto start = std::chrono::steady_clock::now();
    process.send(keys);
    auto status = process.wait(5s);
    EXPECT_TRUE(status && WIFEXITED(*status) && WEXITSTATUS(*status) == 0);
    return std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now() -
                                                                 start);
  }

  Sandbox dir;
  PtyOptions options;
  PtyProcess process;
  LiveScreen live;
};

// Killed at rest and killed in the middle of the music: each cue that cannot be played rings
// the bell once, nothing is spent between cues, memory stays flat, the exit is prompt.
TEST(SoundServer, AServerKilledRingsTheBellOncePerCue) {
  PulseServer server;
  if (!server.failure().empty()) GTEST_SKIP() << server.failure();
  Program p(&server);
  ASSERT_TRUE(p.toHeightPrompt());
  EXPECT_EQ(p.live.bells(), 0) << "the server plays the beep";

  server.kill();  // at rest
  ASSERT_TRUE(p.refuse());
  EXPECT_EQ(p.live.bells(), 1);
  long memory = residentKb(p.process.pid());
  for (int i = 0; i < 3; ++i) ASSERT_TRUE(p.refuse());
  EXPECT_EQ(p.live.bells(), 4);
  auto cpu = cpuOf(p.process.pid());
  std::this_thread::sleep_for(1s);
  EXPECT_LT(cpuOf(p.process.pid()) - cpu, 20ms) << "retries between cues";
  EXPECT_LT(residentKb(p.process.pid()) - memory, 1024) << "memory grows with each cue";

  // Back, then killed 200 ms into the music. The sink is kept mixing in step with real time,
  // as a card plays: woken from suspend, a null sink first mixes 2 s ahead at once, and a
  // stream that joins it then is heard only after those 2 s.
  ASSERT_TRUE(server.restart());
  MonitorRecording recording(server);
  ASSERT_TRUE(recording.started());
  p.process.send("1.80\r");
  ASSERT_TRUE(p.live.waitFor(atWeightPrompt));
  ASSERT_TRUE(p.settle());
  EXPECT_EQ(p.live.bells(), 4) << "the server that came back plays the weight's beep";
  p.process.send("70\r");
  std::this_thread::sleep_for(200ms);
  server.kill();
  ASSERT_TRUE(p.live.waitFor(atResult));
  EXPECT_EQ(p.live.bells(), 5) << "the music rings once";
  EXPECT_LT(p.exitTime("o"), 1s);
  EXPECT_EQ(p.process.stderrText(), "");
}

// A hung server (stopped): the next cue rings once, and the exit does not wait for it.
TEST(SoundServer, AHungServerRingsTheBellAndDoesNotHoldUpTheExit) {
  PulseServer server;
  if (!server.failure().empty()) GTEST_SKIP() << server.failure();
  Program p(&server);
  ASSERT_TRUE(p.toHeightPrompt());
  // At rest: the banner's beep has played out and its stream is gone from the sink.
  ASSERT_TRUE(eventually([&] { return server.sinkState() != "RUNNING"; }, 5s))
      << server.sinkState();
  server.signal(SIGSTOP);
  ASSERT_TRUE(p.refuse());
  EXPECT_EQ(p.live.bells(), 1);
  ASSERT_TRUE(p.refuse());
  EXPECT_EQ(p.live.bells(), 2);
  auto cpu = cpuOf(p.process.pid());
  std::this_thread::sleep_for(1s);
  EXPECT_LT(cpuOf(p.process.pid()) - cpu, 20ms);
  EXPECT_LT(p.exitTime(), 1s);
  server.signal(SIGCONT);
}

// A server that hangs in the music's last tone: its stall shows only after the music's time,
// and still rings the bell once. A stop that came after the music had played out cuts
// nothing and proves nothing: the run is made again.
TEST(SoundServer, AServerThatHangsAtTheCuesEndStillRingsOnce) {
  PulseServer server;
  if (!server.failure().empty()) GTEST_SKIP() << server.failure();
  for (int attempt = 0; attempt < 3; ++attempt) {
    Program p(&server);
    ASSERT_TRUE(p.toHeightPrompt());
    p.process.send("1.80\r");
    ASSERT_TRUE(p.live.waitFor(atWeightPrompt));
    ASSERT_TRUE(p.settle());
    int before = p.live.bells();
    MonitorRecording recording(server);
    ASSERT_TRUE(recording.started());
    p.process.send("70\r");
    std::this_thread::sleep_for(640ms);
    server.signal(SIGSTOP);
    ASSERT_TRUE(p.live.waitFor(atResult));
    std::this_thread::sleep_for(1s);
    p.live.update();
    server.signal(SIGCONT);
    recording.stop();
    double heard = 0;
    for (const HeardTone& t : tonesIn(recording.samples())) {
      heard += (t.end - t.start) * 1000.0 / MonitorRecording::kRate;
    }
    if (heard >= 698) continue;  // played out before the stop
    EXPECT_EQ(p.live.bells() - before, 1) << heard << " ms of the music heard";
    EXPECT_LT(p.exitTime("o"), 1s);
    return;
  }
  FAIL() << "the server was never stopped before the music had played out";
}

// A server restarted at rest is used again from the next cue: heard, no bell.
TEST(SoundServer, ARestartedServerIsHeardFromTheNextCue) {
  PulseServer server;
  if (!server.failure().empty()) GTEST_SKIP() << server.failure();
  Program p(&server);
  ASSERT_TRUE(p.toHeightPrompt());
  ASSERT_TRUE(server.restart());
  MonitorRecording recording(server);
  ASSERT_TRUE(recording.started());
  ASSERT_TRUE(p.refuse());
  recording.stop();
  EXPECT_EQ(p.live.bells(), 0);
  std::vector<HeardTone> tones = tonesIn(recording.samples());
  ASSERT_FALSE(tones.empty()) << "the refusal's beep is not heard";
  EXPECT_NEAR(tones.front().hz, 455.06, 5.0);
  EXPECT_LT(p.exitTime(), 1s);
}

// On PipeWire, by either path, the device stays ready between cues (its stream stopped, or
// a connection), and one the server has dropped is not used: restarted at rest, the next cue
// is heard; killed at rest, the next cue rings once and nothing is spent after it.
class OnPipeWire : public ::testing::TestWithParam<PipeWireServer::Path> {};

TEST_P(OnPipeWire, ARestartedServerIsHeardAndOneKilledRings) {
  PipeWireServer server(GetParam());
  if (!server.failure().empty()) GTEST_SKIP() << server.failure();
  Program p(&server);
  ASSERT_TRUE(p.toHeightPrompt());
  ASSERT_TRUE(p.refuse());
  EXPECT_EQ(p.live.bells(), 0) << "the server plays the beeps";

  ASSERT_TRUE(server.restart()) << server.failure();
  {
    MonitorRecording recording(server, 2048);
    ASSERT_TRUE(recording.started());
    ASSERT_TRUE(p.refuse());
    recording.stop();
    EXPECT_EQ(p.live.bells(), 0) << "the server that came back plays the beep";
    std::vector<HeardTone> tones = tonesIn(recording.samples());
    ASSERT_FALSE(tones.empty()) << "the refusal's beep is not heard";
    EXPECT_NEAR(tones.front().hz, 455.06, 5.0);
  }

  server.kill();
  ASSERT_TRUE(p.refuse());
  EXPECT_EQ(p.live.bells(), 1);
  auto cpu = cpuOf(p.process.pid());
  std::this_thread::sleep_for(1s);
  EXPECT_LT(cpuOf(p.process.pid()) - cpu, 20ms) << "retries between cues";
  EXPECT_LT(p.exitTime(), 1s);
}

INSTANTIATE_TEST_SUITE_P(Paths, OnPipeWire,
                         ::testing::Values(PipeWireServer::Path::kAlsa,
                                           PipeWireServer::Path::kPulse),
                         [](const ::testing::TestParamInfo<PipeWireServer::Path>& info) {
                           return info.param == PipeWireServer::Path::kAlsa ? "pipewire_alsa"
                                                                            : "pulse_plugin";
                         });

// The cues heard in a recording, as the tones of each: a tone cut by a stop and heard again
// after it is one tone, its pieces joined.
struct HeardPiece {
  double hz, ms;
  int pieces = 1;
};
// What a recording holds, for a failure's message.
std::string described(const std::vector<std::int16_t>& samples) {
  std::string text;
  for (const HeardTone& t : tonesIn(samples)) {
    text += (t.afterSilence ? " | " : " ") + std::to_string(t.hz).substr(0, 6) + " Hz " +
            std::to_string((t.end - t.start) * 1000 / MonitorRecording::kRate).substr(0, 6) +
            " ms at " + std::to_string(t.start / 48).substr(0, 7);
  }
  return text;
}

// The cues heard, each the tones from one after silence to the next; `joined`: a tone that
// silence cut (a stop) and that goes on after it is one tone, its pieces joined, and the
// recording one cue.
std::vector<std::vector<HeardPiece>> cuesIn(const std::vector<std::int16_t>& samples, bool joined) {
  std::vector<std::vector<HeardPiece>> cues;
  for (const HeardTone& t : tonesIn(samples)) {
    double ms = (t.end - t.start) * 1000 / MonitorRecording::kRate;
    if (cues.empty() || (t.afterSilence && !joined)) {
      cues.push_back({{t.hz, ms}});
    } else if (std::abs(cues.back().back().hz - t.hz) < 5) {
      cues.back().back().ms += ms;
      ++cues.back().back().pieces;
    } else {
      cues.back().push_back({t.hz, ms});
    }
  }
  return cues;
}

// The music's five tones.
constexpr HeardPiece kMusic[] = {
    {1000.2, 100}, {100.0, 200}, {455.1, 100}, {1250.7, 100}, {200.0, 200}};

class OnEachServer : public ::testing::TestWithParam<SoundServerKind> {
 protected:
  void SetUp() override {
    server = startSoundServer(GetParam());
    if (!server->failure().empty()) GTEST_SKIP() << server->failure();
  }
  std::unique_ptr<SoundServer> server;
};

// Stopped (Ctrl-Z) at rest and continued (fg), then stopped in the music's third tone (about
// 350 ms into it: a high tone, whose half periods are short enough for the recording to show
// where it was cut to a fraction of a millisecond) and continued 2 s later: nothing of ours
// stays with the server while stopped, and the music goes on from where the listener heard it
// stop: each tone and the whole within 1 ms of its length.
TEST_P(OnEachServer, AfterCtrlZAndFgTheMusicJoinsExactly) {
  Program p(server.get(), true);
  ASSERT_TRUE(p.toHeightPrompt());
  {
    // Stopped at rest, the program leaves the server nothing of its own; continued, the next
    // cue still plays. (The recording keeps the sink mixing in step, as a card plays.)
    MonitorRecording inStep(*server);
    ASSERT_TRUE(inStep.started());
    p.process.send("\x1a");
    for (int i = 0; i < 100 && p.process.state() != 'T'; ++i) std::this_thread::sleep_for(10ms);
    ASSERT_EQ(p.process.state(), 'T');
    std::this_thread::sleep_for(200ms);
    if (!GetParam().pipewire || GetParam().path == PipeWireServer::Path::kPulse) {
      EXPECT_EQ(server->tool({"pactl", "list", "short", "sink-inputs"}).value_or("?"), "");
    }
    p.process.fg();
    p.process.send("1.80\r");
    ASSERT_TRUE(p.live.waitFor(atWeightPrompt));
    ASSERT_TRUE(p.settle());
    EXPECT_EQ(p.live.bells(), 0);
  }
  MonitorRecording recording(*server);
  ASSERT_TRUE(recording.started());
  p.process.send("70\r");
  std::this_thread::sleep_for(360ms);  // the music starts up to a cycle after the key
  p.process.send("\x1a");
  for (int i = 0; i < 100 && p.process.state() != 'T'; ++i) std::this_thread::sleep_for(10ms);
  ASSERT_EQ(p.process.state(), 'T');
  std::this_thread::sleep_for(2s);
  p.process.fg();
  ASSERT_TRUE(p.live.waitFor(atResult));
  std::this_thread::sleep_for(500ms);
  recording.stop();
  EXPECT_EQ(p.live.bells(), 0);

  std::vector<std::vector<HeardPiece>> cues = cuesIn(recording.samples(), true);
  ASSERT_EQ(cues.size(), 1u);
  const std::vector<HeardPiece>& heard = cues[0];
  ASSERT_EQ(heard.size(), std::size(kMusic)) << described(recording.samples());
  double total = 0;
  int cut = 0;
  for (std::size_t k = 0; k < heard.size(); ++k) {
    SCOPED_TRACE(k);
    EXPECT_NEAR(heard[k].hz, kMusic[k].hz, 2.0);
    EXPECT_NEAR(heard[k].ms, kMusic[k].ms, 1.0)
        << heard[k].pieces << " pieces:" << described(recording.samples());
    total += heard[k].ms;
    cut += heard[k].pieces > 1;
  }
  EXPECT_NEAR(total, 700, 1.0) << described(recording.samples());
  EXPECT_GE(cut, 1) << "the stop did not cut the music";
  EXPECT_LT(p.exitTime("o"), 1s);
}

// The server stopped 100 ms into a beep and continued a second later: the cue rings the bell
// once, and what was written of it is withdrawn, so nothing more of it is heard after its time;
// the next cue is heard whole, and rings no bell. (pipewire-pulse mixes what it holds of a
// stream in a thread of its own, which goes on with the graph's cycles before its main thread
// has read the withdrawal: up to four cycles of it may come through there, as many as that
// thread is late on a loaded machine, but never more than 160 ms of the beep in all.) A stop
// that came after the beep had played out proves nothing: made again; a cue never withdrawn is
// heard whole each time, and fails.
TEST_P(OnEachServer, AServerStoppedInACueRingsOnceAndNeverPlaysItLate) {
  const double slip = GetParam().pipewire && GetParam().path == PipeWireServer::Path::kPulse
                          ? 4 * 1024 * 1000.0 / MonitorRecording::kRate
                          : 0;
  for (int attempt = 0; attempt < 3; ++attempt) {
    Program p(server.get());
    ASSERT_TRUE(p.toHeightPrompt());
    int bells = p.live.bells();
    MonitorRecording recording(*server);
    ASSERT_TRUE(recording.started());
    p.process.send("0.59\r");
    std::this_thread::sleep_for(100ms);
    server->signal(SIGSTOP);
    std::this_thread::sleep_for(1s);
    p.live.update();
    EXPECT_EQ(p.live.bells(), bells + 1) << "the stalled cue rang";
    server->signal(SIGCONT);
    std::this_thread::sleep_for(1s);
    ASSERT_TRUE(p.refuse());
    recording.stop();
    std::vector<std::vector<HeardPiece>> cues = cuesIn(recording.samples(), false);
    ASSERT_FALSE(cues.empty());
    double before = 0;
    for (std::size_t c = 0; c + 1 < cues.size(); ++c) {
      for (const HeardPiece& t : cues[c]) before += t.ms;
    }
    if (cues.size() == 1 || before >= 199) continue;  // the stop came too late
    EXPECT_LT(before, 160) << "the stalled beep was heard after its time:"
                           << described(recording.samples());
    // What was heard of it after a silence: after the stop.
    double after = before - cues[0][0].ms;
    EXPECT_LE(after, slip + 0.1) << "the stalled beep was heard after the server went on:"
                                 << described(recording.samples());
    ASSERT_EQ(cues.back().size(), 1u);
    EXPECT_NEAR(cues.back()[0].ms, 200, 1.0) << "the next cue is whole";
    EXPECT_EQ(p.live.bells(), bells + 1) << "the next cue rang";
    EXPECT_LT(p.exitTime(), 1s);
    return;
  }
  FAIL() << "the server was never stopped before the beep had played out";
}

// A sink of long latency: PipeWire's graph running in cycles of 8 192 frames (171 ms), as a
// sink that needs them makes it. Each cue starts within a cycle and is taken a cycle at a time,
// which is neither a stream that will not start nor one that stalls: every cue is heard whole,
// the music's last tone too, and none rings.
TEST(SoundServer, ASinkOfLongLatencyPlaysEveryCueWhole) {
  PipeWireServer server(PipeWireServer::Path::kPulse);
  if (!server.failure().empty()) GTEST_SKIP() << server.failure();
  ASSERT_TRUE(server.forceQuantum(8192));
  MonitorRecording recording(server, 16384);
  ASSERT_TRUE(recording.started());
  Program p(&server);
  ASSERT_TRUE(p.toHeightPrompt());
  std::this_thread::sleep_for(300ms);
  p.process.send("1.80\r");
  ASSERT_TRUE(p.live.waitFor(atWeightPrompt));
  std::this_thread::sleep_for(600ms);
  p.process.send("70\r");
  ASSERT_TRUE(p.live.waitFor(atResult));
  std::this_thread::sleep_for(1s);
  recording.stop();
  p.live.update();
  EXPECT_EQ(p.live.bells(), 0);
  std::vector<std::vector<HeardPiece>> cues = cuesIn(recording.samples(), false);
  ASSERT_EQ(cues.size(), 3u) << described(recording.samples());
  for (int beep = 0; beep < 2; ++beep) {
    ASSERT_EQ(cues[beep].size(), 1u) << described(recording.samples());
    EXPECT_NEAR(cues[beep][0].ms, 200, 1.0) << described(recording.samples());
  }
  ASSERT_EQ(cues[2].size(), std::size(kMusic)) << described(recording.samples());
  for (std::size_t k = 0; k < std::size(kMusic); ++k) {
    SCOPED_TRACE(k);
    EXPECT_NEAR(cues[2][k].ms, kMusic[k].ms, 1.0) << described(recording.samples());
  }
  EXPECT_LT(p.exitTime("o"), 1s);
}

// Both values typed ahead, on one line or two: the weight's beep and the music follow each other
// without a wait, two cues (the weight's box is drawn between them), heard back to back with
// no gap between them, and no bell.
TEST_P(OnEachServer, CuesThatFollowWithoutAWaitHaveNoGap) {
  Program p(server.get());
  ASSERT_TRUE(p.toHeightPrompt());
  for (const char* typed : {"1.80 70\r", "1.80\r70\r"}) {
    SCOPED_TRACE(typed);
    MonitorRecording recording(*server);
    ASSERT_TRUE(recording.started());
    p.process.send(typed);
    ASSERT_TRUE(p.live.waitFor(atResult));
    std::this_thread::sleep_for(500ms);
    recording.stop();
    p.live.update();
    EXPECT_EQ(p.live.bells(), 0);
    std::vector<std::vector<HeardPiece>> cues = cuesIn(recording.samples(), false);
    ASSERT_EQ(cues.size(), 1u) << "a gap between the beep and the music:"
                               << described(recording.samples());
    ASSERT_EQ(cues[0].size(), 1 + std::size(kMusic)) << described(recording.samples());
    EXPECT_NEAR(cues[0][0].ms, 200, 1.0) << described(recording.samples());
    for (std::size_t k = 0; k < std::size(kMusic); ++k) {
      SCOPED_TRACE(k);
      EXPECT_NEAR(cues[0][k + 1].ms, kMusic[k].ms, 1.0) << described(recording.samples());
    }
    p.process.send("h");  // the next round, its beep at the height prompt
    ASSERT_TRUE(p.live.waitFor(waitingAtHeightPrompt));
    ASSERT_TRUE(p.settle());
  }
  EXPECT_LT(p.exitTime(), 1s);
}

std::string serverName(const ::testing::TestParamInfo<SoundServerKind>& info) {
  return info.param.name;
}
INSTANTIATE_TEST_SUITE_P(Servers, OnEachServer, ::testing::ValuesIn(kSoundServers), serverName);

// Without any sound device, typed-ahead entries ring once for each of their cues: 1.80 and
// 70 typed at once ring for the weight's beep and the music, three refusals three times.
TEST(SoundServer, WithoutADeviceEveryTypedAheadCueRings) {
  {
    Program p(nullptr);
    ASSERT_TRUE(p.toHeightPrompt());
    EXPECT_EQ(p.live.bells(), 1);
    p.process.send("1.80\r70\r");
    ASSERT_TRUE(p.live.waitFor(atResult));
    EXPECT_EQ(p.live.bells(), 3);
  }
  {
    Program p(nullptr);
    ASSERT_TRUE(p.toHeightPrompt());
    p.process.send("0.59\r0.59\r0.59\r");
    std::this_thread::sleep_for(1500ms);
    p.live.update();
    EXPECT_EQ(p.live.bells(), 1 + 3);
    EXPECT_LT(p.exitTime(), 1s);
  }
}

// A pulse device whose server is not there, with ALSA's null device as its fallback, as a
// desktop's configuration may have it: each cue goes to the fallback, and none rings.
TEST(SoundServer, APulseDeviceWithoutItsServerPlaysToItsFallbackAndRingsNothing) {
  Sandbox dir;
  PtyOptions options{.cwd = dir.path()};
  options.env.push_back("ALSA_CONFIG_PATH=" + sourceFile("tests/pulse-fallback-alsa.conf"));
  PtyProcess program(options);
  LiveScreen live(program);
  ASSERT_TRUE(program.waitFrames(1));
  program.send("k");
  ASSERT_TRUE(live.waitFor(waitingAtHeightPrompt));
  program.send("1.80\r70\r");
  ASSERT_TRUE(live.waitFor(atResult));
  std::this_thread::sleep_for(1s);  // the music played out
  live.update();
  EXPECT_EQ(live.bells(), 0) << "the banner's beep, the weight's or the music rang";
  program.send("o");
  auto status = program.wait(5s);
  EXPECT_TRUE(status && WIFEXITED(*status) && WEXITSTATUS(*status) == 0);
}

// When each of the next `count` bells reached the terminal, waiting up to `timeout` for each.
std::vector<std::chrono::steady_clock::time_point> bellTimes(LiveScreen& live, int count,
                                                             std::chrono::milliseconds timeout) {
  std::vector<std::chrono::steady_clock::time_point> times;
  for (int n = live.bells(); static_cast<int>(times.size()) < count; ++n) {
    if (!live.waitFor([n](const VtermScreen& s) { return s.bells() > n; }, timeout)) break;
    for (int rung = live.bells(); rung > n && static_cast<int>(times.size()) < count; --rung) {
      times.push_back(std::chrono::steady_clock::now());
    }
    n = live.bells() - 1;
  }
  return times;
}

double msBetween(std::chrono::steady_clock::time_point a, std::chrono::steady_clock::time_point b) {
  return std::chrono::duration<double, std::milli>(b - a).count();
}

// Without a sound device, cues that follow each other without a wait each ring once, at their
// own time: the weight's beep and the music typed on one line, 200 ms apart; three refusals and
// then both values piped in, each beep 200 ms after the one before.
TEST(SoundServer, WithoutADeviceEachCueRingsAtItsOwnTime) {
  {
    Program p(nullptr);
    ASSERT_TRUE(p.toHeightPrompt());
    ASSERT_EQ(p.live.bells(), 1) << "the banner's beep";
    p.process.send("1.80 70\r");
    auto rung = bellTimes(p.live, 2, 2s);
    ASSERT_EQ(rung.size(), 2u);
    EXPECT_NEAR(msBetween(rung[0], rung[1]), 200, 30) << "the music rings at its own time";
    ASSERT_TRUE(p.live.waitFor(atResult));
    std::this_thread::sleep_for(300ms);
    p.live.update();
    EXPECT_EQ(p.live.bells(), 3);
  }
  {
    Sandbox dir;
    PtyOptions options{.cwd = dir.path(),
                       .stdinKind = PtyOptions::Stdin::kPipe,
                       .stdinData = "x\ny\nz\n1.80 70\n"};
    options.env.push_back("ALSA_CONFIG_PATH=" + sourceFile("tests/no-pcm-alsa.conf"));
    PtyProcess program(options);
    LiveScreen live(program);
    ASSERT_TRUE(program.waitFrames(1));
    program.send("k");
    auto rung = bellTimes(live, 6, 4s);
    ASSERT_EQ(rung.size(), 6u);
    for (std::size_t k = 1; k < rung.size(); ++k) {
      SCOPED_TRACE(k);
      EXPECT_NEAR(msBetween(rung[0], rung[k]), 200.0 * static_cast<double>(k), 30);
    }
    ASSERT_TRUE(live.waitFor(atResult));
    std::this_thread::sleep_for(300ms);
    live.update();
    EXPECT_EQ(live.bells(), 6);
    program.send("o");
    auto status = program.wait(5s);
    EXPECT_TRUE(status && WIFEXITED(*status) && WEXITSTATUS(*status) == 0);
  }
}

}  // namespace
