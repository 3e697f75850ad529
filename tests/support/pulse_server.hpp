#pragma once
// A PulseAudio server of our own for measuring what is heard: a null sink at 48 kHz on a
// private runtime directory, suspended after 1 s without playback, ended with the object;
// and a recording of the sink's monitor, each chunk timed as it arrives. The sink never
// rewinds what it mixed ahead (a stream that starts or corks would make it): its monitor has
// passed on the first mix already, and would show a stream's first or last millisecond lost
// or doubled where a card plays it whole.

#include <sys/types.h>

#include <atomic>
#include <chrono>
#include <cstdint>
#include <mutex>
#include <optional>
#include <string>
#include <thread>
#include <vector>

namespace testsupport {

// A sound server of the test's own that speaks the PulseAudio protocol, with a null sink
// named "varmotis".
class SoundServer {
 public:
  virtual ~SoundServer() = default;
  // Empty when the server runs; otherwise why it does not (not installed, did not start).
  virtual const std::string& failure() const = 0;
  // What a client needs in its environment to reach this server.
  virtual std::vector<std::string> env() const = 0;
  // Every daemon of it: their ids, and a signal to each (SIGSTOP, SIGCONT...).
  virtual std::vector<pid_t> pids() const = 0;
  void signal(int sig) const;
  // Ends it at once, as a crash would; a new one on the same runtime directory.
  virtual void kill() = 0;
  virtual bool restart() = 0;
  // What its monitor is best recorded with (MonitorRecording): 0 for 1 ms, else the bytes.
  virtual int monitorLatencyBytes() const { return 0; }
  // The null sink's state as pactl tells it: RUNNING, IDLE or SUSPENDED.
  std::string sinkState() const;
  // How far ahead of real time the null sink has mixed, as pactl tells it.
  std::optional<std::chrono::microseconds> sinkLatency() const;
  // Runs a pulseaudio-utils command against this server; its standard output.
  std::optional<std::string> tool(std::vector<std::string> argv) const;
};

class PulseServer : public SoundServer {
 public:
  PulseServer();
  ~PulseServer() override;
  PulseServer(const PulseServer&) = delete;
  PulseServer& operator=(const PulseServer&) = delete;

  const std::string& failure() const override { return failure_; }
  std::vector<std::string> env() const override;
  std::vector<pid_t> pids() const override { return {pid_}; }
  pid_t pid() const { return pid_; }
  void kill() override;
  bool restart() override;

 private:
  void start();
  std::string dir_;
  pid_t pid_ = -1;
  std::string failure_;
};

// parec on the null sink's monitor, mono 16-bit at 48 kHz, from construction to stop(). It
// asks for 1 ms of latency, so the sink mixes in step with real time while it records and
// the recording shows what a sound card would play when. A sink woken from suspend first
// mixes up to 2 s ahead, though, and a monitor passes on at once what was mixed: the
// constructor returns once that is over (the sink's latency under 5 ms, at most 5 s) and the
// first samples have come.
class MonitorRecording {
 public:
  using Clock = std::chrono::steady_clock;
  static constexpr double kRate = 48000;

  // `latencyBytes` 0 asks for 1 ms; a server whose graph runs in cycles (PipeWire) is better
  // asked for its usual cycle, which the recording then leaves alone: -1 asks for what the
  // server prefers.
  explicit MonitorRecording(const SoundServer& server, int latencyBytes = -1);
  ~MonitorRecording();
  MonitorRecording(const MonitorRecording&) = delete;
  MonitorRecording& operator=(const MonitorRecording&) = delete;

  bool started() const { return pid_ > 0; }
  void stop();
  // After stop().
  const std::vector<std::int16_t>& samples() const { return samples_; }
  // When sample `index` reached us: the earliest the chunks that hold it or follow it
  // closely allow (the monitor pauses while the sink is suspended, so the recording has gaps).
  Clock::time_point arrivalOf(std::size_t index) const;

 private:
  struct Chunk {
    std::size_t end;  // samples received up to and including this chunk
    Clock::time_point at;
  };
  void read();

  pid_t pid_ = -1;
  int fd_ = -1;
  std::thread reader_;
  std::mutex mutex_;
  std::vector<std::int16_t> samples_;
  std::vector<Chunk> chunks_;
};

// A square-wave tone found in a recording: samples [start, end) and its frequency.
struct HeardTone {
  double start;  // in samples; fractional where one tone gives way to the next
  double end;
  double hz;
  bool afterSilence;  // the first tone of a cue
};
// The tones in `samples`, in order, `start` where the recording has it and `end` as far
// after as what is heard of the tone lasts. A cue's tones follow each other without a gap; a
// change of tone keeps the wave's phase, so the boundary is placed inside the half period
// that holds both. A silence under 1 ms inside a cue is a dropout (the stream ran dry): left
// out of the tone, and counted in `dropouts` when given.
std::vector<HeardTone> tonesIn(const std::vector<std::int16_t>& samples, int* dropouts = nullptr);

// Starts argv[0] from PATH with `env` (PATH added), standard input from /dev/null, standard
// output to `out` and standard error to `err` (each /dev/null when -1). The pid, or -1.
pid_t spawnTool(const std::vector<std::string>& argv, std::vector<std::string> env, int out = -1,
                int err = -1);
bool onPath(const std::string& program);
// SIGTERM, and SIGKILL after 2 s; reaped.
void endProcess(pid_t pid);

}  // namespace testsupport
