#include "pc/audio_out.hpp"

#include <alsa/asoundlib.h>
#include <dlfcn.h>
#include <fcntl.h>
#include <portaudio.h>
#include <signal.h>
#include <unistd.h>

#include <algorithm>
#include <condition_variable>
#include <cstdint>
#include <mutex>
#include <span>
#include <system_error>

#include "pc/alsa_modules.hpp"

namespace pc {

struct AudioOut::Core {
  explicit Core(std::shared_ptr<ToneStream> t) : tones(std::move(t)) {}

  std::shared_ptr<ToneStream> tones;
  std::atomic<State> state{State::kStarting};
  std::atomic<bool> muted{false};
  std::atomic<std::int64_t> initNs{0};
  std::atomic<std::int64_t> latencyNs{0};

  std::mutex mutex;
  std::condition_variable wake;
  bool stop = false;        // the owner is going away
  bool wantPaused = false;  // the owner asked for the stream to be stopped
  bool paused = false;      // the stream is stopped on request
  bool finished = false;    // the thread has released everything

  bool stopping() {
    std::lock_guard lock(mutex);
    return stop;
  }
};

namespace {

using Core = AudioOut::Core;

// The back ends report a missing card at length through these printers; we have nothing
// to tell the user about it.
void ignoreAlsa(const char*, int, const char*, int, const char*, ...) {}
void ignoreJack(const char*) {}

class QuietAlsa {
 public:
  QuietAlsa() { snd_lib_error_set_handler(&ignoreAlsa); }
  ~QuietAlsa() { snd_lib_error_set_handler(nullptr); }
  QuietAlsa(const QuietAlsa&) = delete;
  QuietAlsa& operator=(const QuietAlsa&) = delete;
};

// JACK is reached through the loader, so that we neither link it nor need it installed.
class QuietJack {
 public:
  QuietJack() {
    lib_ = dlopen("libjack.so.0", RTLD_NOW | RTLD_NOLOAD);
    if (lib_ == nullptr) lib_ = dlopen("libjack.so.0", RTLD_NOW);
    if (lib_ == nullptr) return;
    setPrinter("jack_set_error_function");
    setPrinter("jack_set_info_function");
  }
  ~QuietJack() {
    if (lib_ != nullptr) dlclose(lib_);
  }
  QuietJack(const QuietJack&) = delete;
  QuietJack& operator=(const QuietJack&) = delete;

 private:
  using Printer = void (*)(const char*);
  void setPrinter(const char* setter) {
    auto set = reinterpret_cast<void (*)(Printer)>(dlsym(lib_, setter));
    if (set != nullptr) set(&ignoreJack);
  }
  void* lib_ = nullptr;
};

class PortAudioSession {
 public:
  explicit PortAudioSession(Core& core) {
    auto started = Clock::now();
    {
      StderrHold hold;
      ok_ = Pa_Initialize() == paNoError;
    }
    core.initNs.store(std::max<std::int64_t>(1, (Clock::now() - started).count()));
  }
  ~PortAudioSession() {
    keepAlsaModulesLoaded();  // Pa_Terminate frees ALSA's configuration, which unloads them
    if (ok_) Pa_Terminate();
  }
  PortAudioSession(const PortAudioSession&) = delete;
  PortAudioSession& operator=(const PortAudioSession&) = delete;
  bool ok() const { return ok_; }

 private:
  bool ok_ = false;
};

int renderCallback(const void*, void* output, unsigned long frames, const PaStreamCallbackTimeInfo*,
                   PaStreamCallbackFlags, void* user) {
  auto& core = *static_cast<Core*>(user);
  std::span<float> out(static_cast<float*>(output), frames);
  core.tones->render(out, Clock::now());
  if (core.muted.load(std::memory_order_relaxed)) std::fill(out.begin(), out.end(), 0.0f);
  return paContinue;
}

class OutputStream {
 public:
  // Opens and starts the default output device.
  explicit OutputStream(Core& core) {
    StderrHold hold;  // opening a device is where some back ends still talk
    PaDeviceIndex device = Pa_GetDefaultOutputDevice();
    const PaDeviceInfo* info = device == paNoDevice ? nullptr : Pa_GetDeviceInfo(device);
    if (info == nullptr) return;
    PaStreamParameters out{};
    out.device = device;
    out.channelCount = 1;
    out.sampleFormat = paFloat32;
    out.suggestedLatency = info->defaultLowOutputLatency;
    if (Pa_OpenStream(&stream_, nullptr, &out, kSampleRate, kFramesPerBuffer, paClipOff,
                      &renderCallback, &core) != paNoError) {
      stream_ = nullptr;
      return;
    }
    if (const PaStreamInfo* stream = Pa_GetStreamInfo(stream_)) {
      core.latencyNs.store(static_cast<std::int64_t>(stream->outputLatency * 1e9));
    }
    started_ = start();
  }
  ~OutputStream() {
    if (stream_ != nullptr) Pa_CloseStream(stream_);
  }
  OutputStream(const OutputStream&) = delete;
  OutputStream& operator=(const OutputStream&) = delete;

  bool started() const { return started_; }
  bool start() { return Pa_StartStream(stream_) == paNoError; }
  void abort() { Pa_AbortStream(stream_); }

 private:
  PaStream* stream_ = nullptr;
  bool started_ = false;
};

bool awaitFirstCallback(Core& core) {
  auto started = Clock::now();
  std::unique_lock lock(core.mutex);
  while (core.tones->lastRender() < started) {
    if (core.stop || Clock::now() - started > kCallbackWatchdog) return false;
    core.wake.wait_for(lock, std::chrono::milliseconds(2), [&] { return core.stop; });
  }
  return true;
}

// Serves suspend and resume until the owner goes away.
void keepPlaying(Core& core, OutputStream& stream) {
  std::unique_lock lock(core.mutex);
  for (;;) {
    core.wake.wait(lock, [&] { return core.stop || core.wantPaused != core.paused; });
    if (core.stop) return;
    bool pause = core.wantPaused;
    lock.unlock();
    bool ok = true;
    if (pause) {
      stream.abort();
    } else {
      ok = stream.start();
    }
    lock.lock();
    core.paused = pause;
    if (!ok) core.state.store(AudioOut::State::kFailed);
    core.wake.notify_all();
  }
}

void serve(Core& core) {
  QuietAlsa alsa;
  QuietJack jack;
  PortAudioSession session(core);
  if (!session.ok() || core.stopping()) return core.state.store(AudioOut::State::kFailed);
  OutputStream stream(core);
  if (!stream.started() || !awaitFirstCallback(core)) {
    return core.state.store(AudioOut::State::kFailed);
  }
  core.state.store(AudioOut::State::kWorking);
  keepPlaying(core, stream);
}

// The audio threads take none of the process's signals: those are the program's to handle.
class SignalsBlocked {
 public:
  SignalsBlocked() {
    sigset_t all;
    sigfillset(&all);
    for (int fault : {SIGSEGV, SIGBUS, SIGFPE, SIGILL, SIGTRAP, SIGABRT}) sigdelset(&all, fault);
    pthread_sigmask(SIG_BLOCK, &all, &saved_);
  }
  ~SignalsBlocked() { pthread_sigmask(SIG_SETMASK, &saved_, nullptr); }
  SignalsBlocked(const SignalsBlocked&) = delete;
  SignalsBlocked& operator=(const SignalsBlocked&) = delete;

 private:
  sigset_t saved_;
};

}  // namespace

AudioOut::AudioOut(std::shared_ptr<ToneStream> tones)
    : core_(std::make_shared<Core>(std::move(tones))) {
  SignalsBlocked blocked;
  try {
    thread_ = std::thread([core = core_] {
      try {
        serve(*core);
      } catch (...) {
        core->state.store(State::kFailed);
      }
      std::lock_guard lock(core->mutex);
      core->finished = true;
      core->wake.notify_all();
    });
  } catch (const std::system_error&) {
    core_->state.store(State::kFailed);
  }
}

AudioOut::~AudioOut() {
  if (!thread_.joinable()) return;
  std::unique_lock lock(core_->mutex);
  core_->stop = true;
  core_->wake.notify_all();
  bool finished =
      core_->wake.wait_for(lock, std::chrono::seconds(1), [&] { return core_->finished; });
  lock.unlock();
  if (finished) {
    thread_.join();
  } else {
    thread_.detach();  // it holds its own share of the state
  }
}

AudioOut::State AudioOut::state() const noexcept { return core_->state.load(); }

bool AudioOut::working() const noexcept {
  return state() == State::kWorking && !core_->muted.load() &&
         Clock::now() - core_->tones->lastRender() < kCallbackWatchdog;
}

void AudioOut::suspend() {
  core_->muted.store(true);
  std::unique_lock lock(core_->mutex);
  core_->wantPaused = true;
  core_->wake.notify_all();
  if (state() != State::kWorking) return;
  core_->wake.wait_for(lock, std::chrono::milliseconds(250),
                       [&] { return core_->paused || core_->finished; });
}

void AudioOut::resume() {
  {
    std::lock_guard lock(core_->mutex);
    core_->wantPaused = false;
    core_->wake.notify_all();
  }
  core_->muted.store(false);
}

std::chrono::nanoseconds AudioOut::initTime() const noexcept {
  return std::chrono::nanoseconds(core_->initNs.load());
}

std::chrono::nanoseconds AudioOut::outputLatency() const noexcept {
  return std::chrono::nanoseconds(core_->latencyNs.load());
}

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
