#include "pc/sound/pulse_stream.hpp"

#include <algorithm>
#include <cerrno>
#include <cstdint>

#include "pc/clock.hpp"
#include "pc/process/stderr_aside.hpp"
#include "pc/sound/audio_out.hpp"

namespace pc {

namespace {

constexpr std::uint32_t bytes(unsigned frames) { return frames * sizeof(std::int16_t); }
std::int64_t framesIn(std::int64_t microseconds) { return microseconds * kSampleRate / 1'000'000; }

}  // namespace

PulseStream::PulseStream(const PulseLibrary& pulse, const PulseTarget& target)
    : pa_(pulse), sink_(target.sink) {
  {
    // The library warns there of what it finds amiss in the process or its configuration;
    // set aside only while it works, not while it waits for the server.
    StderrAside aside;
    loop_ = pa_.mainloop_new();
    if (loop_ == nullptr) return;
    context_ = pa_.context_new(pa_.mainloop_get_api(loop_), "VARMOTIS");
    if (context_ == nullptr) return;
    const char* server = target.server.empty() ? nullptr : target.server.c_str();
    // A sound server is the user's to start: none is spawned for us.
    if (pa_.context_connect(context_, server, PA_CONTEXT_NOAUTOSPAWN, nullptr) < 0) return;
  }
  await([&] {
    pa_context_state_t state = pa_.context_get_state(context_);
    return state == PA_CONTEXT_READY || !PA_CONTEXT_IS_GOOD(state);
  });
}

PulseStream::~PulseStream() {
  dropTiming();
  if (stream_ != nullptr) {
    if (streamReady()) pa_.stream_disconnect(stream_);
    pa_.stream_unref(stream_);
  }
  if (context_ != nullptr) {
    pa_.context_disconnect(context_);
    pa_.context_unref(context_);
  }
  if (loop_ != nullptr) pa_.mainloop_free(loop_);
}

bool PulseStream::connected() const {
  return context_ != nullptr && pa_.context_get_state(context_) == PA_CONTEXT_READY;
}

void PulseStream::release(pa_operation* op) const {
  if (op != nullptr) pa_.operation_unref(op);
}

void PulseStream::dropTiming() {
  if (timing_ == nullptr) return;
  pa_.operation_cancel(timing_);
  pa_.operation_unref(timing_);
  timing_ = nullptr;
}

bool PulseStream::streamReady() const {
  return stream_ != nullptr && pa_.stream_get_state(stream_) == PA_STREAM_READY;
}

bool PulseStream::pump() {
  for (int i = 0; i < 64; ++i) {
    int dispatched = pa_.mainloop_iterate(loop_, 0, nullptr);
    if (dispatched < 0) return false;
    if (dispatched == 0) break;
  }
  return connected() && (stream_ == nullptr || streamReady());
}

bool PulseStream::await(const std::function<bool()>& done, std::chrono::milliseconds limit) {
  Clock::time_point deadline = Clock::now() + limit;
  while (!done()) {
    auto left = std::chrono::duration_cast<std::chrono::microseconds>(deadline - Clock::now());
    if (left.count() <= 0) return false;
    if (pa_.mainloop_prepare(loop_, static_cast<int>(left.count())) < 0 ||
        pa_.mainloop_poll(loop_) < 0) {
      return false;
    }
    StderrAside aside;  // what the server's answers lead the library to say
    if (pa_.mainloop_dispatch(loop_) < 0) return false;
  }
  return true;
}

bool PulseStream::complete(pa_operation* op, std::chrono::milliseconds limit) {
  if (op == nullptr) return false;
  bool done = await([&] { return pa_.operation_get_state(op) != PA_OPERATION_RUNNING; }, limit);
  if (!done) pa_.operation_cancel(op);
  done = done && pa_.operation_get_state(op) == PA_OPERATION_DONE;
  pa_.operation_unref(op);
  return done;
}

bool PulseStream::makeStream() {
  pa_sample_spec format{PA_SAMPLE_S16NE, kSampleRate, 1};  // libpulse's name for a format
  stream_ = pa_.stream_new(context_, "Speaker", &format, nullptr);
  if (stream_ == nullptr) return false;
  // The whole cue fits, and the server is asked for its usual cycle (kPeriodFrames at a time),
  // so that it keeps it. Nothing is held back before playing: a cue is written whole before
  // it is uncorked.
  pa_buffer_attr attr{};
  attr.maxlength = bytes(kBufferFrames);
  attr.tlength = bytes(kBufferFrames);
  attr.prebuf = 0;
  attr.minreq = bytes(kPeriodFrames);
  attr.fragsize = static_cast<std::uint32_t>(-1);
  auto flags = static_cast<pa_stream_flags_t>(PA_STREAM_START_CORKED | PA_STREAM_EARLY_REQUESTS);
  const char* sink = sink_.empty() ? nullptr : sink_.c_str();
  if (pa_.stream_connect_playback(stream_, sink, &attr, flags, nullptr, nullptr) < 0) return false;
  await([&] {
    pa_stream_state_t state = pa_.stream_get_state(stream_);
    return state == PA_STREAM_READY || !PA_STREAM_IS_GOOD(state);
  });
  return streamReady();
}

bool PulseStream::begin() {
  if (!connected() || (stream_ == nullptr && !makeStream()) || !pump()) return false;
  corked_ = true;
  answer_ = Answer::kNotAsked;
  timingFresh_ = false;
  emptiedAt_.reset();
  return true;
}

void PulseStream::cork(bool corked) {
  release(pa_.stream_cork(stream_, corked ? 1 : 0, nullptr, nullptr));
  corked_ = corked;
}

void PulseStream::askTiming() {
  if (timing_ != nullptr) {
    if (pa_.operation_get_state(timing_) == PA_OPERATION_RUNNING) return;
    pa_.operation_unref(timing_);
    timing_ = nullptr;
  }
  if (corked_) return;  // timing is asked for only while a cue plays
  timing_ = pa_.stream_update_timing_info(stream_, &PulseStream::timed, this);
}

void PulseStream::timed(pa_stream*, int success, void* self) {
  if (success == 0) return;
  auto* stream = static_cast<PulseStream*>(self);
  stream->timingFresh_ = true;
  stream->timedAt_ = Clock::now();
}

const pa_timing_info* PulseStream::timing() const {
  if (!timingFresh_) return nullptr;  // asked for by room(), each look
  const pa_timing_info* timing = pa_.stream_get_timing_info(stream_);
  if (timing == nullptr || timing->write_index_corrupt || timing->read_index_corrupt)
    return nullptr;
  return timing;
}

long PulseStream::room() {
  askTiming();
  if (!pump()) return -EIO;
  std::size_t room = pa_.stream_writable_size(stream_);
  if (room == static_cast<std::size_t>(-1)) return -EIO;
  return static_cast<long>(room / sizeof(std::int16_t));
}

bool PulseStream::held(long& frames) {
  const pa_timing_info* timing = this->timing();
  if (timing == nullptr) return false;
  std::int64_t queued = timing->write_index - timing->read_index;
  frames =
      static_cast<long>(std::max<std::int64_t>(0, queued) / std::int64_t{sizeof(std::int16_t)});
  if (queued <= 0 && !emptiedAt_) emptiedAt_ = timedAt_;
  return true;
}

bool PulseStream::unplayed(long& frames) {
  long queued = 0;
  if (!held(queued)) return false;
  const pa_timing_info* timing = this->timing();
  // The sink plays what it took within its own latency, which may be far longer than the
  // silence after a cue (a card's often is): it still holds our last samples until that long
  // after the server had taken everything.
  auto sinkHolds = static_cast<long>(framesIn(static_cast<std::int64_t>(timing->sink_usec)));
  if (queued > 0 || !emptiedAt_) {
    frames = queued + sinkHolds;
    return true;
  }
  auto since = std::chrono::duration_cast<std::chrono::microseconds>(Clock::now() - *emptiedAt_);
  frames = std::max(0L, sinkHolds - static_cast<long>(framesIn(since.count())));
  return true;
}

bool PulseStream::stop(long& held) {
  if (!streamReady()) return false;
  dropTiming();
  // Corked, the server takes no more; then its timing says exactly how much it took.
  if (!corked_ && !complete(pa_.stream_cork(stream_, 1, nullptr, nullptr), kStopWait)) return false;
  corked_ = true;
  timingFresh_ = false;
  if (!complete(pa_.stream_update_timing_info(stream_, &PulseStream::timed, this), kStopWait)) {
    return false;
  }
  return this->held(held);
}

long PulseStream::write(std::span<const std::int16_t> samples) {
  if (!streamReady()) return -EIO;
  if (pa_.stream_write(stream_, samples.data(), samples.size_bytes(), nullptr, 0,
                       PA_SEEK_RELATIVE) < 0) {
    return -EIO;
  }
  emptiedAt_.reset();
  if (corked_ && answer_ == Answer::kNotAsked) {
    // Uncorked only once the server has answered after taking the cue: a server that hung
    // before (its socket still takes what we send) would play it whenever it goes on again,
    // long after its time, however soon it is flushed. A server that does not answer in time
    // never has the cue uncorked.
    bool answered = complete(pa_.stream_update_timing_info(stream_, nullptr, nullptr), kStartLimit);
    answer_ = answered ? Answer::kAnswered : Answer::kSilent;
  }
  if (corked_ && answer_ == Answer::kAnswered) cork(false);
  pump();  // sent now: a lost server shows at the next look
  return static_cast<long>(samples.size());
}

bool PulseStream::rest() {
  if (!streamReady()) return false;
  dropTiming();
  cork(true);
  release(pa_.stream_flush(stream_, nullptr, nullptr));
  return pump();
}

void PulseStream::withdraw() {
  if (!streamReady()) return;
  dropTiming();
  cork(true);
  release(pa_.stream_flush(stream_, nullptr, nullptr));
  pump();
}

long PulseStream::bufferFrames() const { return kBufferFrames; }

}  // namespace pc
