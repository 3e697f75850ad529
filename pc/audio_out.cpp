#include "pc/audio_out.hpp"

#include <alsa/asoundlib.h>
#include <fcntl.h>
#include <pthread.h>
#include <sched.h>
#include <signal.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <condition_variable>
#include <cstdint>
#include <mutex>
#include <thread>

#include "pc/alsa_modules.hpp"
#include "pc/crash_signals.hpp"
#include "pc/process_setup.hpp"

namespace pc {

struct AudioOut::Core {
  Core(std::shared_ptr<ToneStream> t, std::string d) : tones(std::move(t)), device(std::move(d)) {}

  std::shared_ptr<ToneStream> tones;
  std::string device;
  std::atomic<State> state{State::kStarting};
  std::atomic<bool> open{false};  // the stream runs
  std::atomic<bool> suspended{false};
  std::atomic<Clock::rep> lastProgress{0};  // when the open stream last took samples
  std::atomic<std::int64_t> openNs{0};
  std::atomic<int> starts{0};

  std::mutex mutex;
  std::condition_variable wake;
  bool stop = false;      // the owner is going away
  bool paused = false;    // the owner asked for no stream while the process is stopped
  bool finished = false;  // the thread has released everything

  bool stopping() {
    std::lock_guard lock(mutex);
    return stop || paused;
  }
  int divisor = 0;        // the speaker as the latest event left it
  bool toneSeen = false;  // a tone was posted since the thread last looked
  Clock::time_point offSince{};
};

namespace {

using Core = AudioOut::Core;

constexpr snd_pcm_uframes_t kBufferFrames = kPeriodFrames * kBufferPeriods;
constexpr int kPollMs = 20;
constexpr int kAudioPriority = 5;  // the longest the thread waits on the device without looking up

// Plugins report a missing card or server at length through this printer; we have nothing
// to tell the user about it.
void ignoreAlsa(const char*, int, const char*, int, const char*, ...) {}

class QuietAlsa {
 public:
  QuietAlsa() { snd_lib_error_set_handler(&ignoreAlsa); }
  ~QuietAlsa() { snd_lib_error_set_handler(nullptr); }
  QuietAlsa(const QuietAlsa&) = delete;
  QuietAlsa& operator=(const QuietAlsa&) = delete;
};

Clock::time_point loadTime(const std::atomic<Clock::rep>& at) {
  return Clock::time_point(Clock::duration(at.load(std::memory_order_acquire)));
}

// One open playback stream on the device, non-blocking, mono 16-bit at kSampleRate.
class Pcm {
 public:
  explicit Pcm(Core& core) {
    auto started = Clock::now();
    {
      StderrHold hold;  // some plugins still talk while they open
      if (snd_pcm_open(&pcm_, core.device.c_str(), SND_PCM_STREAM_PLAYBACK, SND_PCM_NONBLOCK) < 0) {
        pcm_ = nullptr;
        return;
      }
    }
    // Reopening after each silence then loads nothing again (and leak checks can name them).
    keepAlsaModulesLoaded();
    if (!setUp()) {
      snd_pcm_close(pcm_);
      pcm_ = nullptr;
      return;
    }
    core.openNs.store(std::max<std::int64_t>(1, (Clock::now() - started).count()));
  }
  ~Pcm() {
    if (pcm_ == nullptr) return;
    snd_pcm_drop(pcm_);
    snd_pcm_close(pcm_);
  }
  Pcm(const Pcm&) = delete;
  Pcm& operator=(const Pcm&) = delete;

  explicit operator bool() const { return pcm_ != nullptr; }
  snd_pcm_t* get() const { return pcm_; }
  snd_pcm_uframes_t bufferFrames() const { return buffer_; }
  snd_pcm_uframes_t periodFrames() const { return period_; }

  // Between cues the stream is paused where the device can pause (a sound server then corks
  // it, and can suspend its sink, yet knows the stream and starts it again at once), and
  // stopped where it cannot (a card then stops its transfers).
  void rest() {
    if (canPause_ && snd_pcm_state(pcm_) == SND_PCM_STATE_RUNNING && snd_pcm_pause(pcm_, 1) == 0) {
      return;
    }
    snd_pcm_drop(pcm_);
  }
  // Ready to take samples again after rest(); false when the device is gone.
  bool wake() {
    if (snd_pcm_state(pcm_) == SND_PCM_STATE_PAUSED && snd_pcm_pause(pcm_, 0) == 0) return true;
    snd_pcm_state_t state = snd_pcm_state(pcm_);
    if (state == SND_PCM_STATE_PREPARED || state == SND_PCM_STATE_RUNNING) return true;
    return snd_pcm_prepare(pcm_) == 0;
  }

 private:
  bool setUp() {
    snd_pcm_hw_params_t* hw;
    snd_pcm_hw_params_alloca(&hw);
    snd_pcm_uframes_t period = kPeriodFrames;
    snd_pcm_uframes_t buffer = kBufferFrames;
    if (snd_pcm_hw_params_any(pcm_, hw) < 0 ||
        snd_pcm_hw_params_set_access(pcm_, hw, SND_PCM_ACCESS_RW_INTERLEAVED) < 0 ||
        snd_pcm_hw_params_set_format(pcm_, hw, SND_PCM_FORMAT_S16) < 0 ||
        snd_pcm_hw_params_set_channels(pcm_, hw, 1) < 0 ||
        snd_pcm_hw_params_set_rate_resample(pcm_, hw, 1) < 0 ||
        snd_pcm_hw_params_set_rate(pcm_, hw, kSampleRate, 0) < 0 ||
        snd_pcm_hw_params_set_period_size_near(pcm_, hw, &period, nullptr) < 0 ||
        snd_pcm_hw_params_set_buffer_size_near(pcm_, hw, &buffer) < 0 ||
        snd_pcm_hw_params(pcm_, hw) < 0) {
      return false;
    }
    snd_pcm_hw_params_get_period_size(hw, &period_, nullptr);
    snd_pcm_hw_params_get_buffer_size(hw, &buffer_);
    canPause_ = snd_pcm_hw_params_can_pause(hw) == 1;
    snd_pcm_sw_params_t* sw;
    snd_pcm_sw_params_alloca(&sw);
    // Playback starts with the first period written: the stream opens for a tone that is due.
    return period_ > 0 && buffer_ >= period_ && snd_pcm_sw_params_current(pcm_, sw) >= 0 &&
           snd_pcm_sw_params_set_start_threshold(pcm_, sw, period_) >= 0 &&
           snd_pcm_sw_params_set_avail_min(pcm_, sw, period_) >= 0 &&
           snd_pcm_sw_params(pcm_, sw) >= 0 && snd_pcm_prepare(pcm_) >= 0;
  }

  snd_pcm_t* pcm_ = nullptr;
  snd_pcm_uframes_t period_ = 0;
  snd_pcm_uframes_t buffer_ = 0;
  bool canPause_ = false;
};

// Whether the stream should rest now: asked to, or the speaker has been off long enough.
bool timeToClose(Core& core) {
  std::lock_guard lock(core.mutex);
  if (core.stop || core.paused) return true;
  if (core.toneSeen || core.divisor != 0) {
    core.toneSeen = false;
    return false;
  }
  return Clock::now() - core.offSince >= kRestAfter;
}

// Plays from the ToneStream until it is time to rest. With `untilTaken`, not before the
// device has played a little of it: at start-up, so that a sound server's first mix for the
// new stream, which may come late (a null sink mixes up to 2 s ahead while idle), is over
// before the first cue. False when the device failed.
bool play(Core& core, Pcm& pcm, bool untilTaken = false) {
  if (!pcm.wake()) return false;
  if (!untilTaken) core.starts.fetch_add(1);
  snd_pcm_t* dev = pcm.get();
  const auto period = static_cast<snd_pcm_sframes_t>(pcm.periodFrames());
  const auto buffer = static_cast<snd_pcm_sframes_t>(pcm.bufferFrames());
  std::array<float, 4096> tone;
  std::array<std::int16_t, 4096> samples;
  const std::size_t frames = std::min<std::size_t>(tone.size(), static_cast<std::size_t>(period));

  core.lastProgress.store(Clock::now().time_since_epoch().count());
  core.open.store(true);
  // A device that takes samples as fast as it is given them (ALSA's null device) is paced by
  // the clock instead: never more than a buffer ahead of it.
  bool unclocked = false;
  bool clockChecked = false;
  Clock::time_point startedAt = Clock::now();
  long long written = 0;
  bool ok = true;
  // Taken: the device has played 100 ms beyond its buffer, so it keeps time.
  auto taken = [&] { return written >= buffer + kSampleRate / 10; };

  Clock::time_point primeLimit = Clock::now() + std::chrono::seconds(3);
  while (!timeToClose(core) ||
         (untilTaken && !taken() && Clock::now() < primeLimit && !core.stopping())) {
    snd_pcm_sframes_t avail = snd_pcm_avail_update(dev);
    if (avail < 0) {
      if (snd_pcm_recover(dev, static_cast<int>(avail), 1) < 0) {
        ok = false;
        break;
      }
      continue;
    }
    if (avail < period) {
      snd_pcm_wait(dev, kPollMs);
      continue;
    }
    if (!clockChecked && written >= buffer) {
      clockChecked = true;
      unclocked = avail >= buffer;
    }
    if (unclocked) {
      auto due =
          startedAt + std::chrono::nanoseconds((written - buffer) * 1'000'000'000LL / kSampleRate);
      if (due > Clock::now()) {
        std::this_thread::sleep_until(std::min(due, Clock::now() + kPeriodDuration));
        continue;
      }
      avail = buffer;
    }
    // The first sample written now is heard after what the device still holds.
    auto held = std::chrono::nanoseconds((buffer - avail) * 1'000'000'000LL / kSampleRate);
    std::span<float> out(tone.data(), frames);
    core.tones->render(out, Clock::now() + held);
    for (std::size_t i = 0; i < frames; ++i) {
      samples[i] = static_cast<std::int16_t>(std::lround(out[i] * 32767.0f));
    }
    snd_pcm_sframes_t done = snd_pcm_writei(dev, samples.data(), frames);
    if (done == -EAGAIN) continue;
    if (done < 0) {
      if (snd_pcm_recover(dev, static_cast<int>(done), 1) < 0) {
        ok = false;
        break;
      }
      continue;
    }
    written += done;
    core.lastProgress.store(Clock::now().time_since_epoch().count(), std::memory_order_release);
  }
  if (ok) pcm.rest();
  core.open.store(false);
  return ok;
}

// Where the system allows it (root, or an RLIMIT_RTPRIO above zero), the audio thread takes
// a low real-time priority, and a sound server's client thread started by the plugin with it:
// a period is 2.7 ms, and on a busy machine an ordinary thread may come later than that.
void preferRealTime() {
  sched_param param{};
  param.sched_priority = std::min(kAudioPriority, sched_get_priority_max(SCHED_FIFO));
  pthread_setschedparam(pthread_self(), SCHED_FIFO, &param);  // left as it is when refused
}

void serve(Core& core) {
  preferRealTime();
  QuietAlsa quiet;
  // Opened once, at start-up: the bell rule knows early whether there is a device, and a
  // stream a sound server already knows starts at once, where a new one may wait for the
  // server's next mix.
  Pcm pcm(core);
  if (!pcm) return core.state.store(AudioOut::State::kFailed);
  core.state.store(AudioOut::State::kWorking);
  if (!play(core, pcm, true)) return core.state.store(AudioOut::State::kFailed);
  std::unique_lock lock(core.mutex);
  for (;;) {
    core.wake.wait(
        lock, [&] { return core.stop || (!core.paused && (core.divisor != 0 || core.toneSeen)); });
    if (core.stop) return;
    lock.unlock();
    bool ok = play(core, pcm);
    lock.lock();
    core.wake.notify_all();  // a suspend() may wait for the stream to close
    if (!ok) return core.state.store(AudioOut::State::kFailed);
  }
}

void* threadMain(void* arg) {
  auto core = *static_cast<std::shared_ptr<Core>*>(arg);
  delete static_cast<std::shared_ptr<Core>*>(arg);
  try {
    serve(*core);
  } catch (...) {
    core->state.store(AudioOut::State::kFailed);
  }
  std::lock_guard lock(core->mutex);
  core->finished = true;
  core->wake.notify_all();
  return nullptr;
}

// The audio thread takes none of the process's signals, those are the program's to handle; but
// the crash signals, which only the thread that faulted can take.
class SignalsBlocked {
 public:
  SignalsBlocked() {
    sigset_t all;
    sigfillset(&all);
    for (int fault : kCrashSignals) sigdelset(&all, fault);
    pthread_sigmask(SIG_BLOCK, &all, &saved_);
  }
  ~SignalsBlocked() { pthread_sigmask(SIG_SETMASK, &saved_, nullptr); }
  SignalsBlocked(const SignalsBlocked&) = delete;
  SignalsBlocked& operator=(const SignalsBlocked&) = delete;

 private:
  sigset_t saved_;
};

// Starts the audio thread, to be joined or let go later, with a stack size of our own.
bool startThread(pthread_t& thread, const std::shared_ptr<Core>& core) {
  // The sound servers' client libraries start threads of their own with the default stack.
  raiseDefaultThreadStack();
  pthread_attr_t attr;
  if (pthread_attr_init(&attr) != 0) return false;
  pthread_attr_setstacksize(&attr, kThreadStack);
  auto* share = new (std::nothrow) std::shared_ptr<Core>(core);
  bool started = share != nullptr;
  if (started) {
    SignalsBlocked blocked;
    started = pthread_create(&thread, &attr, &threadMain, share) == 0;
  }
  if (!started) delete share;
  pthread_attr_destroy(&attr);
  return started;
}

}  // namespace

AudioOut::AudioOut(std::shared_ptr<ToneStream> tones, std::string device)
    : core_(std::make_shared<Core>(std::move(tones), std::move(device))) {
  threadStarted_ = startThread(thread_, core_);
  if (!threadStarted_) core_->state.store(State::kFailed);
}

AudioOut::~AudioOut() {
  if (!threadStarted_) return;
  std::unique_lock lock(core_->mutex);
  core_->stop = true;
  core_->wake.notify_all();
  bool finished =
      core_->wake.wait_for(lock, std::chrono::seconds(1), [&] { return core_->finished; });
  lock.unlock();
  if (finished) {
    pthread_join(thread_, nullptr);
  } else {
    pthread_detach(thread_);  // it holds its own share of the state
  }
}

void AudioOut::notify(ToneEvent event) {
  std::lock_guard lock(core_->mutex);
  if (event.divisor != 0) {
    core_->toneSeen = true;
  } else if (core_->divisor != 0 || core_->toneSeen) {
    core_->offSince = event.at;
  }
  core_->divisor = event.divisor;
  core_->wake.notify_all();
}

AudioOut::State AudioOut::state() const noexcept { return core_->state.load(); }

bool AudioOut::working() const noexcept {
  if (state() != State::kWorking || core_->suspended.load()) return false;
  return !core_->open.load() || Clock::now() - loadTime(core_->lastProgress) < kStallLimit;
}

bool AudioOut::streamRunning() const noexcept { return core_->open.load(); }

void AudioOut::suspend() {
  core_->suspended.store(true);
  std::unique_lock lock(core_->mutex);
  core_->paused = true;
  core_->wake.notify_all();
  core_->wake.wait_for(lock, std::chrono::milliseconds(250),
                       [&] { return !core_->open.load() || core_->finished; });
}

void AudioOut::resume() {
  {
    std::lock_guard lock(core_->mutex);
    core_->paused = false;
    core_->wake.notify_all();
  }
  core_->suspended.store(false);
}

std::chrono::nanoseconds AudioOut::openTime() const noexcept {
  return std::chrono::nanoseconds(core_->openNs.load());
}

int AudioOut::starts() const noexcept { return core_->starts.load(); }

StderrHold::StderrHold() noexcept {
  saved_ = fcntl(STDERR_FILENO, F_DUPFD_CLOEXEC, 3);
  if (saved_ < 0) return;
  int null = open("/dev/null", O_WRONLY | O_CLOEXEC);
  if (null >= 0) {
    dup2(null, STDERR_FILENO);
    close(null);
  }
}

StderrHold::~StderrHold() {
  if (saved_ < 0) return;
  dup2(saved_, STDERR_FILENO);
  close(saved_);
}

}  // namespace pc
