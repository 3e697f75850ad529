#include "pc/audio_out.hpp"

#include <gtest/gtest.h>
#include <limits.h>
#include <pthread.h>
#include <sys/resource.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <functional>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "support/captured_stderr.hpp"
#include "support/pulse_server.hpp"
#include "support/scoped_env.hpp"

namespace {

using namespace std::chrono_literals;
using pc::AudioOut;
using pc::Clock;

using testsupport::CapturedStderr;
using testsupport::readAll;

TEST(StderrHold, WritesMeanwhileGoNowhereAndItComesBack) {
  std::FILE* file = std::tmpfile();
  ASSERT_NE(file, nullptr);
  int saved = dup(2);
  dup2(fileno(file), 2);
  ASSERT_EQ(write(2, "a", 1), 1);
  {
    pc::StderrHold hold;
    ASSERT_EQ(write(2, "b", 1), 1);
    {
      pc::StderrHold nested;
      ASSERT_EQ(write(2, "c", 1), 1);
    }
    ASSERT_EQ(write(2, "d", 1), 1);
  }
  ASSERT_EQ(write(2, "e", 1), 1);
  dup2(saved, 2);
  close(saved);
  EXPECT_EQ(readAll(file), "ae");
  std::fclose(file);
}

bool eventually(const std::function<bool()>& done, std::chrono::milliseconds limit = 5s) {
  for (auto end = Clock::now() + limit; Clock::now() < end; std::this_thread::sleep_for(2ms)) {
    if (done()) return true;
  }
  return done();
}

// A tone posted and announced, as the speaker does it.
void post(pc::ToneStream& tones, AudioOut& out, pc::ToneEvent event) {
  tones.post(event);
  out.notify(event);
}

std::string sourceFile(const char* relative) {
  return std::string(VARMOTIS_SOURCE_DIR) + "/" + relative;
}

using testsupport::ScopedEnv;

// ALSA's null device takes samples without a card: the whole working path. The device is
// opened at start-up; no stream runs until a tone, it runs while the tone plays and rests
// once the speaker has been off for kRestAfter; a resting stream still counts as working;
// suspend rests a playing stream at once and resume plays the tone on. Not a word on fd 2.
TEST(AudioOut, RunsForTonesAndRestsAfterSilence) {
  CapturedStderr captured;
  {
    ScopedEnv config("ALSA_CONFIG_PATH", sourceFile("tests/null-alsa.conf"));
    auto tones = std::make_shared<pc::ToneStream>(pc::kSampleRate, pc::kToneLead);
    AudioOut out(tones);
    ASSERT_TRUE(eventually([&] { return out.state() != AudioOut::State::kStarting; }));
    ASSERT_EQ(out.state(), AudioOut::State::kWorking);
    EXPECT_GT(out.openTime(), 0ns);
    // A little silence at start-up, then the stream rests.
    ASSERT_TRUE(eventually([&] { return !out.streamRunning(); }));
    EXPECT_EQ(out.starts(), 0);
    EXPECT_TRUE(out.working());

    Clock::time_point at = Clock::now();
    post(*tones, out, {at, pc::timerDivisor(455)});
    ASSERT_TRUE(eventually([&] { return out.streamRunning(); }));
    pc::ToneStream::Rendered rendered{};
    ASSERT_TRUE(eventually([&] { return tones->nextRendered(rendered); }));
    EXPECT_EQ(rendered.at, at);
    EXPECT_EQ(out.starts(), 1);
    EXPECT_TRUE(out.working());

    out.suspend();
    EXPECT_FALSE(out.streamRunning());
    EXPECT_FALSE(out.working());
    out.resume();
    ASSERT_TRUE(eventually([&] { return out.streamRunning(); }));  // the tone goes on
    EXPECT_TRUE(out.working());

    Clock::time_point off = Clock::now();
    post(*tones, out, {off, 0});
    std::this_thread::sleep_for(pc::kRestAfter / 2);
    EXPECT_TRUE(out.streamRunning());  // a tune's next tone finds it running
    ASSERT_TRUE(eventually([&] { return !out.streamRunning(); }));
    EXPECT_LT(Clock::now() - off, 1s);
    EXPECT_TRUE(out.working());
    EXPECT_EQ(out.starts(), 2);

    // A tone too short for the thread to see on: it is still played.
    Clock::time_point blip = Clock::now();
    post(*tones, out, {blip, pc::timerDivisor(1000)});
    post(*tones, out, {blip + 1ms, 0});
    ASSERT_TRUE(eventually([&] { return out.starts() == 3; }));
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
      auto tones = std::make_shared<pc::ToneStream>(pc::kSampleRate, pc::kToneLead);
      AudioOut out(tones);
      ASSERT_TRUE(eventually([&] { return out.state() != AudioOut::State::kStarting; }));
      EXPECT_EQ(out.state(), AudioOut::State::kFailed);
      EXPECT_FALSE(out.working());
      post(*tones, out, {Clock::now(), pc::timerDivisor(455)});
      std::this_thread::sleep_for(20ms);
      EXPECT_FALSE(out.streamRunning());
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
    auto tones = std::make_shared<pc::ToneStream>(pc::kSampleRate, pc::kToneLead);
    rlimit few = saved;
    few.rlim_cur = static_cast<rlim_t>(highest + spare);
    ASSERT_EQ(setrlimit(RLIMIT_NOFILE, &few), 0);
    {
      AudioOut out(tones);
      eventually([&] { return out.state() != AudioOut::State::kStarting; });
      post(*tones, out, {Clock::now(), pc::timerDivisor(455)});
      std::this_thread::sleep_for(20ms);
    }
    ASSERT_EQ(setrlimit(RLIMIT_NOFILE, &saved), 0);
  }
}

// The sound server's client library starts a thread with the default attributes: with the
// default stack as small as it may be (as under `ulimit -s 16`), it still has room, and the
// device works.
TEST(AudioOut, ASmallDefaultThreadStackIsNoCrash) {
  testsupport::PulseServer server;
  if (!server.failure().empty()) GTEST_SKIP() << server.failure();
  std::vector<std::unique_ptr<ScopedEnv>> env;
  for (const std::string& e : server.env()) {
    env.push_back(std::make_unique<ScopedEnv>(e.substr(0, e.find('=')), e.substr(e.find('=') + 1)));
  }
  pthread_attr_t saved;
  ASSERT_EQ(pthread_getattr_default_np(&saved), 0);
  pthread_attr_t small;
  ASSERT_EQ(pthread_getattr_default_np(&small), 0);
  ASSERT_EQ(pthread_attr_setstacksize(&small, PTHREAD_STACK_MIN), 0);
  ASSERT_EQ(pthread_setattr_default_np(&small), 0);
  {
    auto tones = std::make_shared<pc::ToneStream>(pc::kSampleRate, pc::kToneLead);
    AudioOut out(tones, "pulse");
    ASSERT_TRUE(eventually([&] { return out.state() != AudioOut::State::kStarting; }));
    EXPECT_EQ(out.state(), AudioOut::State::kWorking);
    post(*tones, out, {Clock::now(), pc::timerDivisor(455)});
    EXPECT_TRUE(eventually([&] { return out.streamRunning(); }));
    std::this_thread::sleep_for(100ms);
  }
  pthread_setattr_default_np(&saved);
  pthread_attr_destroy(&small);
  pthread_attr_destroy(&saved);
}

TEST(AudioOut, PeriodsArePowersOfTwoAndTheLeadCoversTheBuffer) {
  EXPECT_EQ(pc::kPeriodFrames & (pc::kPeriodFrames - 1), 0u);
  EXPECT_EQ(pc::kPeriodDuration, 2666666ns);
  EXPECT_GT(pc::kToneLead, pc::kPeriodDuration * pc::kBufferPeriods);
  EXPECT_LT(pc::kToneLead, 10ms);
}

}  // namespace
