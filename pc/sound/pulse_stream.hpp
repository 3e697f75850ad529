#pragma once
// The speaker's stream on a PulseAudio server (or PipeWire's pipewire-pulse), made once and
// kept between cues corked and empty: a corked stream takes no part in the server's mixing
// (PipeWire leaves its node out of the graph's cycles) and, with no automatic timing updates,
// nothing passes between us and the server at rest. A cue is written into it whole and
// uncorked once the server has answered after it (a server that hangs before it has seen the
// cue never plays it: the cue is flushed unplayed); its timing is asked for only while it
// plays. Everything runs on the caller's thread through a main loop of our own, and no call
// waits longer than kServerWait.

#include <chrono>
#include <cstdint>
#include <functional>
#include <optional>
#include <span>
#include <string>

#include "pc/clock.hpp"
#include "pc/sound/pulse_library.hpp"
#include "pc/sound/pulse_target.hpp"

namespace pc {

class PulseStream {
 public:
  // Connects to the server through `pulse`, loaded, which outlives it; the stream is made by
  // the first begin().
  PulseStream(const PulseLibrary& pulse, const PulseTarget& target);
  // Nothing more is played; nothing waits for the server.
  ~PulseStream();
  PulseStream(const PulseStream&) = delete;
  PulseStream& operator=(const PulseStream&) = delete;

  explicit operator bool() const { return connected(); }

  bool begin();
  long room();
  bool held(long& frames);
  bool unplayed(long& frames);
  bool stop(long& held);
  long write(std::span<const std::int16_t> samples);
  bool recover() { return false; }  // it never runs dry: it plays silence then
  // Corked and emptied.
  bool rest();
  void withdraw();
  bool answered() const { return answer_ == Answer::kAnswered; }
  long bufferFrames() const;
  bool server() const { return true; }
  bool keepsStream() const { return true; }

  // How long connecting, or making the stream, may take: a hung server's socket accepts and
  // never answers.
  static constexpr std::chrono::milliseconds kServerWait{500};
  // How long a stop waits for each of its two answers.
  static constexpr std::chrono::milliseconds kStopWait{40};

 private:
  bool connected() const;
  bool streamReady() const;
  // Runs what the server has sent, without waiting; false once the connection or the stream
  // is lost.
  bool pump();
  // Runs the loop until `done` or `limit`; false when it did not come to that.
  bool await(const std::function<bool()>& done, std::chrono::milliseconds limit = kServerWait);
  // Waits up to `limit` for `op` to be done; false when it failed or did not come.
  bool complete(pa_operation* op, std::chrono::milliseconds limit);
  bool makeStream();
  void release(pa_operation* op) const;
  void cork(bool corked);
  // Gives up the timing request on its way, if any: its answer is not waited for.
  void dropTiming();
  // Asks for the stream's timing while a cue plays, one request at a time.
  void askTiming();
  // The timing as last answered during this cue, if any.
  const pa_timing_info* timing() const;
  static void timed(pa_stream*, int success, void* self);

  const PulseLibrary& pa_;
  std::string sink_;
  pa_mainloop* loop_ = nullptr;
  pa_context* context_ = nullptr;
  pa_stream* stream_ = nullptr;
  pa_operation* timing_ = nullptr;  // a timing request on its way
  bool corked_ = true;
  // Whether the server has answered since the cue was first written: asked once a cue.
  enum class Answer { kNotAsked, kAnswered, kSilent } answer_ = Answer::kNotAsked;
  bool timingFresh_ = false;  // the timing on hand was answered during this cue
  Clock::time_point timedAt_{};
  // When the timing first showed that the server had taken everything written.
  std::optional<Clock::time_point> emptiedAt_;
};

}  // namespace pc
