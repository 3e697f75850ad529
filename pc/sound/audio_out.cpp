#include "pc/sound/audio_out.hpp"

#include <alsa/asoundlib.h>
#include <pthread.h>
#include <sched.h>
#include <signal.h>
#include <sys/eventfd.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <condition_variable>
#include <cstdint>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include "pc/process/process_setup.hpp"
#include "pc/process/thread_signals.hpp"
#include "pc/sound/pulse_library.hpp"
#include "pc/sound/sound_device.hpp"
#include "pc/sound/sound_probe.hpp"
#include "pc/terminal/signals.hpp"

namespace pc {

namespace {

using Cue = AudioOut::Cue;

struct Message {
  enum class Kind { kEvent, kHold, kEnd };
  Kind kind;
  int cue;
  ToneEvent event;  // for kHold, event.at is the hold's end
};

std::int64_t ticks(Clock::time_point t) { return t.time_since_epoch().count(); }
Clock::time_point fromTicks(std::int64_t n) { return Clock::time_point(Clock::duration(n)); }

// Each cue's verdict, shared by the two threads, each changing it only from what it saw it be.
// Cues are decided in order, a few at a time at most: a record serves again kRecords cues later.
class Verdicts {
 public:
  // Program thread, before the cue's first event is posted.
  void begin(int cue) {
    Record& r = at(cue);
    r.state.store(static_cast<int>(Cue::kPending));
    r.cue.store(cue);
  }
  Cue get(int cue) const {
    const Record& r = records_[index(cue)];
    if (r.cue.load() != cue) return Cue::kFailed;  // long gone
    return static_cast<Cue>(r.state.load());
  }
  bool move(int cue, Cue from, Cue to) {
    Record& r = at(cue);
    if (r.cue.load() != cue) return false;
    int expected = static_cast<int>(from);
    return r.state.compare_exchange_strong(expected, static_cast<int>(to));
  }

 private:
  struct Record {
    std::atomic<int> cue{0};
    std::atomic<int> state{0};
  };
  static constexpr std::size_t kRecords = 16;
  static std::size_t index(int cue) { return static_cast<std::size_t>(cue) % kRecords; }
  Record& at(int cue) { return records_[index(cue)]; }
  std::array<Record, kRecords> records_;
};

}  // namespace

struct AudioOut::Core {
  explicit Core(std::string d) : device(std::move(d)) {}
  // Before the thread starts: the descriptor the program thread waits on, and the child that
  // tries the device first.
  void start() {
    failures = ::eventfd(0, EFD_CLOEXEC | EFD_NONBLOCK);
    probe.emplace(device);
  }
  ~Core() { closeFailures(); }
  Core(const Core&) = delete;
  Core& operator=(const Core&) = delete;

  const std::string device;
  std::optional<SoundProbe> probe;  // started before the thread, which asks it first
  Verdicts verdicts;
  std::atomic<std::int64_t> progressAt{0};
  std::atomic<std::int64_t> startSlack{0};  // beyond kStartLimit, for the stream open now
  std::atomic<std::int64_t> cycle{0};       // the longest the device has gone between takes
  std::atomic<bool> givenUp{false};

  // Audio thread: the cue cannot be played; the program thread is woken for its bell.
  void fail(int cue) {
    if (verdicts.move(cue, Cue::kPending, Cue::kFailed) ||
        verdicts.move(cue, Cue::kHeard, Cue::kFailed)) {
      std::lock_guard lock(mutex);
      std::uint64_t one = 1;
      if (failures >= 0) [[maybe_unused]]
        auto n = ::write(failures, &one, sizeof one);
    }
  }
  // Under the mutex: the owner closes it as it goes, and a thread that outlives it then writes
  // nothing to a descriptor that may be another's by then. (Closed early, it is not in use
  // either when the sanitizers' checks want descriptors of their own.)
  void closeFailures() {
    if (failures >= 0) ::close(failures);
    failures = -1;
  }

  int failures = -1;  // an eventfd the program thread waits on
  std::mutex mutex;
  std::condition_variable wake;
  // A cue posts a dozen messages; should the thread be held up long enough for the ring to
  // fill, later cues are simply not played (and the bell stands in for them).
  std::array<Message, 256> queue{};
  std::size_t head = 0, count = 0;
  bool stop = false;        // the owner is going away
  bool paused = false;      // the process is about to stop
  bool pauseTaken = false;  // the thread has closed the stream for it
  bool finished = false;    // the thread has released everything

  void push(Message m) {
    std::lock_guard lock(mutex);
    if (count < queue.size()) {
      queue[(head + count) % queue.size()] = m;
      ++count;
    }
    wake.notify_all();
  }
};

namespace {

using Core = AudioOut::Core;

constexpr unsigned kTail = kPeriodFrames;       // silence after a cue, so its last cycle is whole
constexpr long long kLeftOver = 32;             // frames of it a device may never report played
constexpr std::chrono::milliseconds kLook{10};  // how often a playing stream is looked at
constexpr int kRecoveries = 3;                  // underruns a cue may recover from
// A tone with no delay holding it (sound, then a wait for a key) is written this far ahead
// of the clock, as it goes on.
constexpr std::chrono::milliseconds kOpenToneAhead{50};
// Where the system allows it (root, or RLIMIT_RTPRIO above 0), the thread asks for a low
// real-time priority, below the sound servers' own: it shortens a cue's start on a busy
// machine. Nothing depends on it: a cue is written ahead whole.
constexpr int kAudioPriority = 5;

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

// The audio thread's work: takes the program's messages, writes each cue ahead on a stream as
// far as it is known (a cue that comes while the one before still plays follows it on the same
// stream), tells how the cues fare, withdraws those given up, and once a stream has played
// lets it rest for the next cue (kept where that costs nothing at rest, else closed).
class Writer {
 public:
  explicit Writer(Core& core) : core_(core) {}

  void run() {
    if (!core_.probe || !core_.probe->safe()) core_.givenUp.store(true);
    warmUp();
    std::unique_lock lock(core_.mutex);
    for (;;) {
      if (core_.stop) return;
      if (core_.paused) {
        lock.unlock();  // the device may hang: never while holding what the program needs
        pauseHere();
        lock.lock();
        core_.pauseTaken = true;
        core_.wake.notify_all();
        core_.wake.wait(lock, [&] { return core_.stop || !core_.paused; });
        if (!core_.stop && !active_) {
          lock.unlock();
          warmUp();  // ready again for the next cue, as at start-up
          lock.lock();
        }
        continue;
      }
      std::array<Message, 256> taken;
      std::size_t n = core_.count;
      for (std::size_t i = 0; i < n; ++i) taken[i] = core_.queue[(core_.head + i) % taken.size()];
      core_.head = (core_.head + n) % taken.size();
      core_.count = 0;
      lock.unlock();
      for (std::size_t i = 0; i < n; ++i) apply(taken[i]);
      bool busy = active_ && step();
      lock.lock();
      // What the program posted while the device was looked at is taken at once: the rest of
      // a cue's first tone comes just after it, and waiting a look for it could miss the
      // server's next cycle.
      auto posted = [&] { return core_.stop || core_.paused || core_.count > 0; };
      if (busy) {
        core_.wake.wait_for(lock, kLook, posted);
      } else {
        core_.wake.wait(lock, posted);
      }
    }
  }

 private:
  // A cue on the stream, from its first sample of the track on.
  struct OnStream {
    int cue;
    std::size_t base;
  };

  void apply(const Message& m) {
    if (m.cue < cue_) return;  // a cue given up already
    if (m.cue > cue_) {
      if (m.kind != Message::Kind::kEvent) return;
      cue_ = m.cue;
      taking_ = false;
      if (active_) ended_ = true;  // a later cue's first event ends the one before
      // Given up before it came (the device is, or the thread was held up past its start by a
      // hung server): the bell has stood in, and it is not played after its time.
      if (core_.givenUp.load() || core_.verdicts.get(cue_) == Cue::kFailed) {
        core_.fail(cue_);
        return;
      }
      if (active_ && pcm_) {
        // It follows on the same stream, at its own time when that is still to come.
        double at = std::ceil(std::max(0.0, track_.sampleAt(m.event.at)));
        std::size_t base = std::max(track_.written(), static_cast<std::size_t>(at));
        track_.begin(m.event, base);
        onStream_.push_back({cue_, base});
      } else {
        finish(false);  // one that never had a device
        track_.begin(m.event);
        onStream_ = {{cue_, 0}};
      }
      taking_ = true;
      takenAt_ = Clock::now();
      active_ = true;
      ended_ = false;
      recoveries_ = 0;
      return;
    }
    if (!active_ || !taking_) return;
    switch (m.kind) {
      case Message::Kind::kEvent:
        if (!track_.add(m.event)) ended_ = true;
        break;
      case Message::Kind::kHold:
        track_.hold(m.event.at);
        break;
      case Message::Kind::kEnd:
        ended_ = true;
        break;
    }
  }

  // At start-up and after a stop: what the device needs is loaded, and it is ready for the next
  // cue. A card is set up once to be sure it plays, a device that keeps its stream makes it
  // now; another sound server's plugin only connects, its stream is made at the cue.
  void warmUp() {
    if (core_.givenUp.load()) return;
    pcm_ = SoundDevice::open(core_.device, pulse_);
    if (!pcm_ || ((!pcm_->server() || pcm_->keepsStream()) && !ready(pcm_))) return;
    rest();
  }

  // Makes `pcm` ready to play; one that cannot play is closed.
  bool ready(std::unique_ptr<SoundDevice>& pcm) {
    if (pcm->begin()) return true;
    pcm.reset();
    return false;
  }

  // After a cue has played: the device stays open for the next one where that costs nothing
  // at rest; a sound server's plugin is opened again at once, without a stream, so that the
  // next cue does not wait for the connection.
  void rest() {
    if (pcm_->rest()) {
      spare_ = std::move(pcm_);
      return;
    }
    bool server = pcm_->server();
    pcm_.reset();
    if (!server) return;
    spare_ = SoundDevice::open(core_.device, pulse_);
  }

  // Ends the stream's cues, played or failed. A played stream rests; a failed one takes back
  // what it holds and closes, but one that was given nothing yet rests for the next cue.
  void finish(bool played) {
    if (!active_) return;
    for (const OnStream& c : onStream_) {
      if (played) {
        core_.verdicts.move(c.cue, Cue::kPending, Cue::kPlayed);
        core_.verdicts.move(c.cue, Cue::kHeard, Cue::kPlayed);
      } else {
        core_.fail(c.cue);
      }
    }
    if (pcm_ && (played || deviceWritten_ == 0)) {
      rest();
    } else if (pcm_) {
      pcm_->withdraw();
      pcm_.reset();
    }
    onStream_.clear();
    active_ = false;
  }

  // The device has taken the track up to sample `position`: the cues it reached are heard, and
  // those before the last of them played.
  void reached(std::size_t position) {
    for (std::size_t i = 0; i < onStream_.size(); ++i) {
      if (onStream_[i].base >= position) break;
      core_.verdicts.move(onStream_[i].cue, Cue::kPending, Cue::kHeard);
      if (i > 0) core_.verdicts.move(onStream_[i - 1].cue, Cue::kHeard, Cue::kPlayed);
    }
  }

  // One look at the device: true while the stream goes on.
  bool step() {
    if (!pcm_) {
      pcm_ = std::move(spare_);
      if (!pcm_ || !pcm_->begin()) {
        // None ready, or its server has gone meanwhile: a new one, once.
        pcm_ = SoundDevice::open(core_.device, pulse_);
        if (pcm_) ready(pcm_);
      }
      if (!pcm_) {
        finish(false);
        return false;
      }
      openedAt_ = track_.written();
      deviceWritten_ = 0;
      taken_ = 0;
      core_.progressAt.store(ticks(Clock::now()));
      core_.startSlack.store(0);
    }
    // Given up by the program thread (it did not start in time, or stalled): withdrawn. A
    // device that opened too late for the cue rests for the next one.
    for (const OnStream& c : onStream_) {
      if (core_.verdicts.get(c.cue) == Cue::kFailed) {
        finish(false);
        return false;
      }
    }
    SoundDevice& dev = *pcm_;
    Clock::time_point now = Clock::now();
    bool writtenOut = ended_ && !track_.on() && track_.written() >= track_.known() + kTail;
    long avail = dev.room();
    if (avail < 0) {
      // Having run dry after the cue is its end; inside it, an underrun is recovered a few
      // times; anything else (a server gone, a device lost) ends the cue.
      if (avail == -EPIPE && writtenOut) {
        // Dry before the cue can have played out (a plugin that lost its server): cut short.
        finish(now >= playedOutBy() - kStallLimit);
        return false;
      }
      if (avail == -EPIPE && recover()) return true;
      finish(false);
      return false;
    }
    // What the device holds, not taken by its server yet: as it tells, else as its room says.
    long held = dev.bufferFrames() - avail;
    long told = 0;
    if (dev.held(told)) held = told;
    long long taken = deviceWritten_ - std::max<long long>(0, held);
    if (taken > taken_ || (taken_ > 0 && taken + kLeftOver >= deviceWritten_)) {
      // Taking samples, or holding none (but the few frames some never report played): a
      // device that plays faster than time (ALSA's null device) has nothing left to stall on.
      // What it takes at once is a cycle of its server's graph, which it takes once a cycle.
      if (taken > taken_) {
        auto cycle =
            std::chrono::nanoseconds(std::min<long long>(taken - taken_, kLongestCycleFrames) *
                                     1'000'000'000LL / kSampleRate);
        if (cycle.count() > core_.cycle.load()) core_.cycle.store(cycle.count());
      }
      taken_ = std::max(taken_, taken);
      core_.progressAt.store(ticks(now));
      reached(openedAt_ + static_cast<std::size_t>(taken_));
    }
    if (writtenOut) {
      // Played out, the sink's own latency included; the pulse plugin's delay can stay a few
      // frames above 0 for good.
      long unplayed = held;
      dev.unplayed(unplayed);
      long long played = deviceWritten_ - std::max<long long>(0, unplayed);
      if (played + kLeftOver >= deviceWritten_ && now >= playedOutBy() - kStallLimit) {
        finish(true);
        return false;
      }
      return true;
    }
    if (ended_ && track_.on()) {
      track_.hold(track_.origin() + (now - takenAt_) + kOpenToneAhead);
    }
    std::size_t target = track_.known() + (ended_ && !track_.on() ? kTail : 0);
    std::size_t room = static_cast<std::size_t>(avail);
    while (room > 0 && track_.written() < target) {
      std::array<float, 4096> tone;
      std::array<std::int16_t, 4096> samples;
      std::size_t frames = std::min({tone.size(), room, target - track_.written()});
      std::size_t position = track_.written();
      track_.render(std::span<float>(tone.data(), frames));
      for (std::size_t i = 0; i < frames; ++i) {
        samples[i] = static_cast<std::int16_t>(std::lround(tone[i] * 32767.0f));
      }
      long done = dev.write(std::span<const std::int16_t>(samples.data(), frames));
      if (done < 0 && done != -EAGAIN) {
        track_.rewind(position);
        if (done == -EPIPE && recover()) return true;
        finish(false);
        return false;
      }
      std::size_t took = done > 0 ? static_cast<std::size_t>(done) : 0;
      if (took < frames) track_.rewind(position + took);
      if (deviceWritten_ == 0 && took > 0) {
        firstWriteAt_ = Clock::now();
        // A server that has answered since it took the cue is there, and takes it within one
        // of its cycles, however long.
        core_.startSlack.store(
            dev.answered()
                ? std::chrono::nanoseconds(kLongestCycleFrames * 1'000'000'000LL / kSampleRate)
                      .count()
                : 0);
      }
      deviceWritten_ += static_cast<long long>(took);
      room -= took;
      if (took < frames) break;
    }
    return true;
  }

  // The earliest the device can have played all it was given: a device that says it has
  // played out before then (a server gone: its plugin reports an underrun) has not.
  Clock::time_point playedOutBy() const {
    return firstWriteAt_ + std::chrono::nanoseconds(deviceWritten_ * 1'000'000'000LL / kSampleRate);
  }

  // After an underrun inside the cue: everything written was played. A few per cue only.
  bool recover() {
    if (recoveries_++ >= kRecoveries || !pcm_->recover()) return false;
    openedAt_ = track_.written();
    deviceWritten_ = taken_ = 0;
    return true;
  }

  // The process is about to stop: the stream closes, and the cue will go on from the first
  // sample its server had not taken (what it took plays out).
  void pauseHere() {
    spare_.reset();  // nothing of ours stays with the server while the process is stopped
    if (!active_ || !pcm_) return;
    long held = 0;
    if (!pcm_->stop(held) && !pcm_->held(held)) held = 0;
    std::size_t played = openedAt_ + static_cast<std::size_t>(std::max<long long>(
                                         0, deviceWritten_ - std::max<long long>(0, held)));
    pcm_.reset();
    track_.rewind(std::min(played, track_.written()));
  }

  Core& core_;
  PulseLibrary pulse_;                  // loaded when first needed; outlives the devices
  std::unique_ptr<SoundDevice> pcm_;    // the stream of the cues under way
  std::unique_ptr<SoundDevice> spare_;  // ready for the next cue
  ToneTrack track_{kSampleRate};
  std::vector<OnStream> onStream_;  // the cues the track holds, in order
  int cue_ = 0;                     // the latest cue taken
  bool taking_ = false;             // its messages go to the track
  bool active_ = false;
  bool ended_ = false;
  int recoveries_ = 0;
  Clock::time_point takenAt_{};  // when the latest cue came
  Clock::time_point firstWriteAt_{};
  std::size_t openedAt_ = 0;     // the track's sample the device's first one stands for
  long long deviceWritten_ = 0;  // frames given to the device since it opened or recovered
  long long taken_ = 0;          // frames its server has taken of them
};

void preferRealTime() {
  sched_param param{};
  param.sched_priority = std::min(kAudioPriority, sched_get_priority_max(SCHED_FIFO));
  pthread_setschedparam(pthread_self(), SCHED_FIFO, &param);  // left as it is when refused
}

void serve(Core& core) {
  preferRealTime();
  QuietAlsa quiet;
  Writer(core).run();
}

void* threadMain(void* arg) {
  AltSignalStack altStack;  // the plugins' deep parsing overflows here, if anywhere
  auto core = *static_cast<std::shared_ptr<Core>*>(arg);
  delete static_cast<std::shared_ptr<Core>*>(arg);
  try {
    serve(*core);
  } catch (...) {
    core->givenUp.store(true);
  }
  std::lock_guard lock(core->mutex);
  core->finished = true;
  core->wake.notify_all();
  return nullptr;
}

// Starts the audio thread, to be joined or let go later, with a stack size of our own.
bool startThread(pthread_t& thread, const std::shared_ptr<Core>& core) {
  // The thread's share first, while no descriptor of ours is taken: the sanitizers' check of
  // that first copy wants descriptors of its own, which a process at its limit may not have.
  auto* share = new (std::nothrow) std::shared_ptr<Core>(core);
  if (share == nullptr) return false;
  core->start();
  // The sound servers' client libraries start threads of their own with the default stack.
  raiseDefaultThreadStack();
  pthread_attr_t attr;
  bool started = pthread_attr_init(&attr) == 0;
  if (started) {
    pthread_attr_setstacksize(&attr, kThreadStack);
    SignalsBlocked blocked;
    started = pthread_create(&thread, &attr, &threadMain, share) == 0;
    pthread_attr_destroy(&attr);
  }
  if (!started) delete share;
  return started;
}

}  // namespace

AudioOut::AudioOut(std::string device) : core_(std::make_shared<Core>(std::move(device))) {
  threadStarted_ = startThread(thread_, core_);
  if (!threadStarted_) core_->givenUp.store(true);
}

AudioOut::~AudioOut() {
  std::unique_lock lock(core_->mutex);
  core_->closeFailures();
  if (!threadStarted_) return;
  core_->stop = true;
  core_->wake.notify_all();
  bool finished = core_->wake.wait_for(lock, kExitWait, [&] { return core_->finished; });
  lock.unlock();
  if (finished) {
    pthread_join(thread_, nullptr);
  } else {
    pthread_detach(thread_);  // it holds its own share of the state
  }
}

void AudioOut::event(int cue, ToneEvent event) {
  if (cue > begun_) {
    core_->verdicts.begin(cue);
    begun_ = cue;
  }
  core_->push({Message::Kind::kEvent, cue, event});
}

void AudioOut::hold(int cue, MachineTime until) {
  core_->push({Message::Kind::kHold, cue, {until, 0}});
}

void AudioOut::endCue(int cue) { core_->push({Message::Kind::kEnd, cue, {}}); }

AudioOut::Cue AudioOut::cue(int cue) const noexcept { return core_->verdicts.get(cue); }

bool AudioOut::giveUp(int cue, Cue from) noexcept {
  return core_->verdicts.move(cue, from, Cue::kFailed);
}

Clock::time_point AudioOut::progressAt() const noexcept {
  return fromTicks(core_->progressAt.load());
}

Clock::duration AudioOut::startLimit() const noexcept {
  return kStartLimit + std::chrono::nanoseconds(core_->startSlack.load());
}

Clock::duration AudioOut::stallLimit() const noexcept {
  return std::max<Clock::duration>(kStallLimit,
                                   std::chrono::nanoseconds(core_->cycle.load()) + kStallLimit / 2);
}

int AudioOut::failureFd() const noexcept { return core_->failures; }

void AudioOut::takeFailures() noexcept {
  std::uint64_t count = 0;
  if (core_->failures >= 0) [[maybe_unused]]
    auto n = ::read(core_->failures, &count, sizeof count);
}

bool AudioOut::givenUp() const noexcept { return core_->givenUp.load(); }

void AudioOut::suspend() {
  std::unique_lock lock(core_->mutex);
  core_->paused = true;
  core_->pauseTaken = false;
  core_->wake.notify_all();
  core_->wake.wait_for(lock, kSuspendWait, [&] { return core_->pauseTaken || core_->finished; });
}

void AudioOut::resume() {
  std::lock_guard lock(core_->mutex);
  core_->paused = false;
  core_->progressAt.store(ticks(Clock::now()));
  core_->wake.notify_all();
}

}  // namespace pc
