#include "pc/sound/audio_out.hpp"

#include <gtest/gtest.h>
#include <limits.h>
#include <pthread.h>
#include <signal.h>
#include <sys/resource.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "support/alsa_config.hpp"
#include "support/captured_stderr.hpp"
#include "support/pulse_server.hpp"
#include "support/recording_device.hpp"
#include "support/scoped_env.hpp"

namespace {

using namespace std::chrono_literals;
using pc::AudioOut;
using pc::Clock;

using testsupport::CapturedStderr;

bool eventually(const std::function<bool()>& done, std::chrono::milliseconds limit = 5s) {
  for (auto end = Clock::now() + limit; Clock::now() < end; std::this_thread::sleep_for(2ms)) {
    if (done()) return true;
  }
  return done();
}

// A beep as the speaker posts it for cue `cue`: its tone, the delay holding it, the speaker
// off and the cue's end. Machine time stands for real time here: no stop comes between.
void beep(AudioOut& out, int cue, Clock::time_point at) {
  pc::MachineTime machineAt(at.time_since_epoch());
  out.event(cue, {machineAt, pc::timerDivisor(455)});
  out.hold(cue, machineAt + 200ms);
  out.event(cue, {machineAt + 200ms, 0});
  out.endCue(cue);
}

std::string sourceFile(const char* relative) {
  return std::string(VARMOTIS_SOURCE_DIR) + "/" + relative;
}

using testsupport::ScopedEnv;

// ALSA's null device takes samples without a card: the whole working path, recorded. The
// device is set up once at start-up and closed; each cue opens it again on a stream of its own,
// is written whole from its first sample, and closes it once played, leaving the card free
// between cues. Not a word on fd 2.
TEST(AudioOut, EachCueIsWrittenWholeOnAStreamOfItsOwn) {
  CapturedStderr captured;
  {
    testsupport::RecordingDevice device;
    ScopedEnv config("ALSA_CONFIG_PATH", device.config());
    AudioOut out("default");
    // At start-up: set up once, then closed.
    ASSERT_TRUE(eventually([&] { return device.streams().size() == 1 && !device.streamOpen(); }));
    for (int cue = 1; cue <= 2; ++cue) {
      SCOPED_TRACE(cue);
      Clock::time_point at = Clock::now();
      beep(out, cue, at);
      ASSERT_TRUE(eventually([&] { return out.cue(cue) == AudioOut::Cue::kPlayed; }));
      EXPECT_TRUE(eventually([&] { return !device.streamOpen(); })) << "the card is kept";
      std::vector<std::vector<std::int16_t>> streams = device.streams();
      ASSERT_EQ(streams.size(), static_cast<std::size_t>(1 + cue));
      const std::vector<std::int16_t>& samples = streams.back();
      ASSERT_EQ(samples.size(), 9600u + pc::kPeriodFrames);
      EXPECT_EQ(samples[0], 6553) << "the tone's first sample, its first half period's top";
      EXPECT_NE(samples[9599], 0);
      EXPECT_EQ(samples[9600], 0);
    }
  }
  EXPECT_EQ(captured.text(), "");
}

// Without a device, or with a configuration that names none, the device fails quietly and
// does not count as working.
TEST(AudioOut, UnusableDevicesFailQuietly) {
  struct Case {
    const char* name;
    const char* config;
  } cases[] = {
      {"a card that is not there", "bench/no-sound-alsa.conf"},
      {"no PCM defined at all", "tests/no-pcm-alsa.conf"},
      {"a configuration that does not parse", "tests/broken-alsa.conf"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    CapturedStderr captured;
    {
      ScopedEnv config("ALSA_CONFIG_PATH", sourceFile(c.config));
      AudioOut out("default");
      Clock::time_point at = Clock::now();
      beep(out, 1, at);
      EXPECT_TRUE(eventually([&] { return out.cue(1) == AudioOut::Cue::kFailed; }, 100ms));
    }
    EXPECT_EQ(captured.text(), "");
  }
}

// With only a few file descriptors to spare, opening the device fails or works, but never
// takes the process down.
TEST(AudioOut, FewDescriptorsAreNoCrash) {
  rlimit saved{};
  ASSERT_EQ(getrlimit(RLIMIT_NOFILE, &saved), 0);
  int highest = dup(0);
  ASSERT_GE(highest, 0);
  close(highest);
  // From two up: the sanitizers' own memory checks take a pipe.
  for (int spare : {2, 3, 4, 6}) {
    SCOPED_TRACE(spare);
    ScopedEnv config("ALSA_CONFIG_PATH", sourceFile("tests/null-alsa.conf"));
    rlimit few = saved;
    few.rlim_cur = static_cast<rlim_t>(highest + spare);
    ASSERT_EQ(setrlimit(RLIMIT_NOFILE, &few), 0);
    {
      AudioOut out;
      Clock::time_point at = Clock::now();
      beep(out, 1, at);
      eventually(
          [&] {
            return out.cue(1) != AudioOut::Cue::kPending && out.cue(1) != AudioOut::Cue::kHeard;
          },
          1s);
    }
    ASSERT_EQ(setrlimit(RLIMIT_NOFILE, &saved), 0);
  }
}

// The environment that reaches `server` through ALSA, for the object's lifetime.
class ServerEnv {
 public:
  explicit ServerEnv(const testsupport::SoundServer& server) {
    for (const std::string& e : server.env()) {
      env_.push_back(
          std::make_unique<ScopedEnv>(e.substr(0, e.find('=')), e.substr(e.find('=') + 1)));
    }
  }

 private:
  std::vector<std::unique_ptr<ScopedEnv>> env_;
};

// The speaker's streams on `server`, as it lists them (its sink inputs, by index).
std::optional<std::string> streamsOn(const testsupport::SoundServer& server) {
  std::optional<std::string> inputs = server.tool({"pactl", "list", "short", "sink-inputs"});
  if (!inputs) return std::nullopt;
  std::string indices;
  for (std::size_t at = 0; at < inputs->size();) {
    std::size_t end = inputs->find('\n', at);
    if (end == std::string::npos) end = inputs->size();
    indices += inputs->substr(at, inputs->find('\t', at) - at) + " ";
    at = end + 1;
  }
  return indices;
}

// Where ALSA's device is the pulse plugin, the speaker's stream is made on the server once and
// waits between cues corked and empty, asking nothing: the sink suspends under it. A server
// restarted meanwhile is found out at the next cue, which connects again and is still played.
TEST(AudioOut, APulseServersStreamWaitsCorkedBetweenCues) {
  testsupport::PulseServer server;
  if (!server.failure().empty()) GTEST_SKIP() << server.failure();
  ServerEnv env(server);
  AudioOut out("default");
  // At start-up, made and kept.
  ASSERT_TRUE(eventually([&] { return streamsOn(server).value_or("") != ""; }));
  std::string made = *streamsOn(server);
  auto played = [&](int cue) {
    Clock::time_point at = Clock::now();
    beep(out, cue, at);
    return eventually([&] { return out.cue(cue) == AudioOut::Cue::kPlayed; });
  };
  ASSERT_TRUE(played(1));
  ASSERT_TRUE(played(2));
  EXPECT_TRUE(eventually([&] { return server.sinkState() == "SUSPENDED"; }))
      << "the stream kept the sink busy at rest";
  std::optional<std::string> inputs = server.tool({"pactl", "list", "sink-inputs"});
  ASSERT_TRUE(inputs);
  EXPECT_NE(inputs->find("Corked: yes"), std::string::npos) << *inputs;
  EXPECT_EQ(streamsOn(server), made) << "a cue made a stream of its own";

  ASSERT_TRUE(server.restart());
  ASSERT_TRUE(played(3)) << "the lost stream was used";
  EXPECT_NE(streamsOn(server).value_or(""), "") << "no stream on the new server";
}

// Where a pulse device's server cannot be reached, the device it names as its fallback plays
// the cue instead, as ALSA's pulse plugin does: no bell.
TEST(AudioOut, APulseDeviceWithoutItsServerPlaysToItsFallback) {
  testsupport::RecordingDevice device(
      "recorded",
      "pcm.!default { type pulse server \"unix:/nonexistent/native\" fallback \"recorded\" }\n");
  ScopedEnv alsa("ALSA_CONFIG_PATH", device.config());
  AudioOut out("default");
  ASSERT_TRUE(eventually([&] { return device.streams().size() == 1 && !device.streamOpen(); }))
      << "the fallback set up at start-up";
  Clock::time_point at = Clock::now();
  beep(out, 1, at);
  ASSERT_TRUE(eventually([&] { return out.cue(1) == AudioOut::Cue::kPlayed; }));
  std::vector<std::vector<std::int16_t>> streams = device.streams();
  ASSERT_EQ(streams.size(), 2u);
  EXPECT_EQ(streams.back().size(), 9600u + pc::kPeriodFrames);
}

// While the speaker waits for a hung server to answer its connection (up to half a second),
// standard error is the process's own: what anyone writes there meanwhile is not lost. (The
// library's own words while it works are set aside, as they come.)
TEST(AudioOut, AConnectionThatWaitsLeavesStandardErrorAlone) {
  testsupport::PulseServer server;
  if (!server.failure().empty()) GTEST_SKIP() << server.failure();
  ServerEnv env(server);
  server.signal(SIGSTOP);
  std::string said;
  {
    CapturedStderr captured;
    {
      AudioOut out("default");
      // Through the first trial of the device (sound_probe.hpp) and the connection after it.
      for (int line = 0; line < 90; ++line) {
        std::string text = "line " + std::to_string(line) + "\n";
        [[maybe_unused]] auto n = ::write(2, text.data(), text.size());
        std::this_thread::sleep_for(20ms);
      }
    }
    said = captured.text();
  }
  server.signal(SIGCONT);
  int lines = 0;
  for (std::size_t at = said.find("line "); at != std::string::npos;
       at = said.find("line ", at + 1)) {
    ++lines;
  }
  EXPECT_EQ(lines, 90) << said;
}

// A pulse device's own server is the one played to, not the one the environment names.
TEST(AudioOut, APulseDeviceIsPlayedOnTheServerItNames) {
  testsupport::PulseServer server;
  if (!server.failure().empty()) GTEST_SKIP() << server.failure();
  ServerEnv env(server);
  std::string socket;
  for (const std::string& e : server.env()) {
    if (e.starts_with("PULSE_SERVER=")) socket = e.substr(e.find('=') + 1);
  }
  testsupport::AlsaConfig config("pcm.!default { type pulse server \"" + socket + "\" }\n");
  ASSERT_FALSE(config.path().empty());
  ScopedEnv alsa("ALSA_CONFIG_PATH", config.path());
  ScopedEnv elsewhere("PULSE_SERVER", "unix:/nonexistent/native");
  {
    AudioOut out("default");
    Clock::time_point at = Clock::now();
    beep(out, 1, at);
    EXPECT_TRUE(eventually([&] { return out.cue(1) == AudioOut::Cue::kPlayed; }));
  }
}

// The pulse plugin's client library starts a thread with the default attributes (as
// PipeWire's plugin does): with the default stack as small as it may be (as under `ulimit -s
// 16`), it still has room, and the device works. ("plugged" plays through the plugin: it is
// not the plugin itself, so the speaker does not go to the server directly.)
TEST(AudioOut, ASmallDefaultThreadStackIsNoCrash) {
  testsupport::PulseServer server;
  if (!server.failure().empty()) GTEST_SKIP() << server.failure();
  ServerEnv env(server);
  pthread_attr_t saved;
  ASSERT_EQ(pthread_getattr_default_np(&saved), 0);
  pthread_attr_t small;
  ASSERT_EQ(pthread_getattr_default_np(&small), 0);
  ASSERT_EQ(pthread_attr_setstacksize(&small, PTHREAD_STACK_MIN), 0);
  ASSERT_EQ(pthread_setattr_default_np(&small), 0);
  {
    AudioOut out("plugged");
    std::this_thread::sleep_for(1s);  // the device's first open, at start-up
    Clock::time_point at = Clock::now();
    beep(out, 1, at);
    EXPECT_TRUE(eventually([&] { return out.cue(1) == AudioOut::Cue::kPlayed; }));
  }
  pthread_setattr_default_np(&saved);
  pthread_attr_destroy(&small);
  pthread_attr_destroy(&saved);
}

}  // namespace
