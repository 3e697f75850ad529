#include "pc/audio_out.hpp"

#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <optional>
#include <string>
#include <thread>

namespace {

using namespace std::chrono_literals;

std::string readAll(std::FILE* file) {
  std::string text;
  std::rewind(file);
  for (int c; (c = std::fgetc(file)) != EOF;) text.push_back(static_cast<char>(c));
  return text;
}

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

// The device settles one way or the other, PortAudio's start-up time is known, and
// suspend/resume in either state neither block long nor break it.
TEST(AudioOut, SettlesAndSurvivesSuspend) {
  auto tones = std::make_shared<pc::ToneStream>(pc::kSampleRate, pc::kBufferDuration);
  pc::AudioOut out(tones);
  for (int i = 0; i < 500 && out.state() == pc::AudioOut::State::kStarting; ++i) {
    std::this_thread::sleep_for(10ms);
  }
  ASSERT_NE(out.state(), pc::AudioOut::State::kStarting);
  EXPECT_GT(out.initTime(), 0ns);
  bool working = out.state() == pc::AudioOut::State::kWorking;
  EXPECT_EQ(out.outputLatency() > 0ns, working);
  EXPECT_EQ(out.working(), working);
  out.suspend();
  EXPECT_FALSE(out.working());
  out.resume();
  if (working) {
    for (int i = 0; i < 100 && !out.working(); ++i) std::this_thread::sleep_for(10ms);
    EXPECT_TRUE(out.working());
  }
}

// Sets an environment variable for its lifetime.
class ScopedEnv {
 public:
  ScopedEnv(const char* name, const char* value) : name_(name) {
    if (const char* old = std::getenv(name)) old_ = old;
    setenv(name, value, 1);
  }
  ~ScopedEnv() {
    if (old_) {
      setenv(name_, old_->c_str(), 1);
    } else {
      unsetenv(name_);
    }
  }

 private:
  const char* name_;
  std::optional<std::string> old_;
};

// ALSA's null device takes samples (as fast as it is given them): the whole working path,
// stream, callback, watchdog, suspend and resume, with no card and without a word on fd 2.
TEST(AudioOut, PlaysThroughTheNullDevice) {
  std::FILE* file = std::tmpfile();
  ASSERT_NE(file, nullptr);
  int saved = dup(2);
  dup2(fileno(file), 2);
  {
    ScopedEnv config("ALSA_CONFIG_PATH", VARMOTIS_SOURCE_DIR "/tests/null-alsa.conf");
    auto tones = std::make_shared<pc::ToneStream>(pc::kSampleRate, pc::kBufferDuration);
    pc::AudioOut out(tones);
    for (int i = 0; i < 500 && out.state() == pc::AudioOut::State::kStarting; ++i) {
      std::this_thread::sleep_for(10ms);
    }
    EXPECT_EQ(out.state(), pc::AudioOut::State::kWorking);
    EXPECT_TRUE(out.working());
    EXPECT_GT(out.outputLatency(), 0ns);

    pc::Clock::time_point at = pc::Clock::now();
    tones->post({at, pc::timerDivisor(455)});
    pc::ToneStream::Rendered rendered{};
    for (int i = 0; i < 100 && !tones->nextRendered(rendered); ++i) {
      std::this_thread::sleep_for(10ms);
    }
    EXPECT_EQ(rendered.at, at);

    out.suspend();
    EXPECT_FALSE(out.working());
    pc::Clock::time_point stopped = tones->lastRender();
    std::this_thread::sleep_for(50ms);
    EXPECT_EQ(tones->lastRender(), stopped);  // no callback while suspended
    out.resume();
    for (int i = 0; i < 100 && !out.working(); ++i) std::this_thread::sleep_for(10ms);
    EXPECT_TRUE(out.working());
  }
  dup2(saved, 2);
  close(saved);
  EXPECT_EQ(readAll(file), "");
  std::fclose(file);
}

TEST(AudioOut, BufferIsAPowerOfTwo) {
  EXPECT_EQ(pc::kFramesPerBuffer & (pc::kFramesPerBuffer - 1), 0u);
  EXPECT_EQ(pc::kBufferDuration, 5333333ns);
}

}  // namespace
