#pragma once
// The speaker's stream on a PulseAudio server (or PipeWire's pipewire-pulse), made once and
// kept between cues corked and empty: a corked stream takes no part in the server's mixing
// (PipeWire leaves its node out of the graph's cycles) and, with no automatic timing updates,
// nothing passes between us and the server at rest. A cue is written into it whole and
// uncorked; its timing is asked for only while it plays. Everything runs on the caller's
// thread through a main loop of our own, and no call waits longer than kServerWait.

#include <chrono>
#include <cstdint>
#include <functional>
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
  bool unplayed(long& frames);
  bool unplayedNow(long& frames);
  long write(std::span<const std::int16_t> samples);
  bool recover() { return false; }  // it never runs dry: it plays silence then
  // Corked and emptied.
  bool rest();
  long bufferFrames() const;
  bool server() const { return true; }
  bool keepsStream() const { return true; }

  // How long connecting, or making the stream, may take: a hung server's socket accepts and
  // never answers.
  static constexpr std::chrono::milliseconds kServerWait{500};

 private:
  bool connected() const;
  bool streamReady() const;
  // Runs what the server has sent, without waiting; false once the connection or the stream
  // is lost.
  bool pump();
  // Runs the loop until `done` or kServerWait; false when it did not come to that.
  bool await(const std::function<bool()>& done);
  bool makeStream();
  void release(pa_operation* op) const;
  // Gives up the timing request on its way, if any: its answer is not waited for.
  void dropTiming();
  // Asks for the stream's timing while a cue plays, one request at a time.
  void askTiming();
  static void timed(pa_stream*, int success, void* self);

  const PulseLibrary& pa_;
  std::string sink_;
  pa_mainloop* loop_ = nullptr;
  pa_context* context_ = nullptr;
  pa_stream* stream_ = nullptr;
  pa_operation* timing_ = nullptr;  // a timing request on its way
  bool corked_ = true;
  bool timingFresh_ = false;  // the timing on hand was answered during this cue
  Clock::time_point timedAt_{};
};

}  // namespace pc
