#include "pc/sound/sound_probe.hpp"

#include <alsa/asoundlib.h>
#include <fcntl.h>
#include <poll.h>
#include <pthread.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <csignal>
#include <cstdio>
#include <cstdlib>

#include "pc/process/process_setup.hpp"
#include "pc/sound/sound_device.hpp"

namespace pc {

namespace {

// What the child says as it goes.
constexpr char kConfigLoaded = 'c';
constexpr char kOpened = 'o';

constexpr std::chrono::milliseconds kLookEvery{5};

void ignoreAlsa(const char*, int, const char*, int, const char*, ...) {}

struct Trial {
  std::string device;
  int answer;
};

void say(int fd, char what) { [[maybe_unused]] auto n = ::write(fd, &what, 1); }

// In the child, on a stack of kThreadStack: whatever RLIMIT_STACK allows, ALSA's parser recurses.
void* tryDevice(void* arg) {
  auto* trial = static_cast<Trial*>(arg);
  snd_lib_error_set_handler(&ignoreAlsa);
  snd_config_update();  // a configuration that does not parse is no danger: its device fails
  say(trial->answer, kConfigLoaded);
  PulseLibrary pulse;
  SoundDevice::open(trial->device, pulse);
  say(trial->answer, kOpened);
  return nullptr;
}

[[noreturn]] void childMain(const std::string& device, int answer) {
  // Nothing of the program's: its handlers (a crash would restore a terminal that is not ours
  // to touch), its blocked signals, its standard output and error (where the loader and the
  // libraries would complain).
  for (int sig = 1; sig < NSIG; ++sig) std::signal(sig, SIG_DFL);
  sigset_t none;
  sigemptyset(&none);
  sigprocmask(SIG_SETMASK, &none, nullptr);
  int null = ::open("/dev/null", O_RDWR);
  if (null >= 0) {
    ::dup2(null, STDOUT_FILENO);
    ::dup2(null, STDERR_FILENO);
  }
  // As the speaker's own thread will have it: the plugins start threads of their own.
  raiseDefaultThreadStack();
  Trial trial{device, answer};
  pthread_attr_t attr;
  pthread_t thread;
  if (pthread_attr_init(&attr) == 0 && pthread_attr_setstacksize(&attr, kThreadStack) == 0 &&
      pthread_create(&thread, &attr, &tryDevice, &trial) == 0) {
    pthread_join(thread, nullptr);
  }
  ::_exit(0);
}

// Resident memory of `pid` in KiB; -1 when it cannot be read. (Read plainly: the streams
// library would map more of itself into the program than the whole probe takes.)
long residentKb(pid_t pid) {
  char path[64];
  std::snprintf(path, sizeof path, "/proc/%d/statm", static_cast<int>(pid));
  int fd = ::open(path, O_RDONLY | O_CLOEXEC);
  if (fd < 0) return -1;
  char text[128] = {};
  ssize_t n = ::read(fd, text, sizeof text - 1);
  ::close(fd);
  if (n <= 0) return -1;
  char* rest = nullptr;
  std::strtol(text, &rest, 10);  // the size, then the resident pages
  long pages = std::strtol(rest, &rest, 10);
  return pages * (::sysconf(_SC_PAGESIZE) / 1024);
}

}  // namespace

SoundProbe::SoundProbe(const std::string& device) : started_(Clock::now()) {
  int ends[2];
  if (::pipe2(ends, O_CLOEXEC) != 0) return;
  child_ = ::fork();
  if (child_ == 0) {
    ::close(ends[0]);
    childMain(device, ends[1]);
  }
  ::close(ends[1]);
  if (child_ < 0) {
    ::close(ends[0]);
    return;
  }
  answer_ = ends[0];
}

SoundProbe::~SoundProbe() { end(); }

void SoundProbe::end() {
  if (child_ > 0) {
    ::kill(child_, SIGKILL);
    while (::waitpid(child_, nullptr, 0) < 0 && errno == EINTR) {
    }
    child_ = -1;
  }
  if (answer_ >= 0) ::close(answer_);
  answer_ = -1;
}

bool SoundProbe::safe() {
  if (safe_) return *safe_;
  if (child_ < 0) {
    // No child could be had (descriptors or processes short): nothing was tried, and nothing
    // is loaded here either.
    safe_ = false;
    return false;
  }
  bool loaded = false, opened = false, ended = false, late = false, grown = false;
  long startKb = residentKb(child_);
  while (!opened && !ended) {
    pollfd fd{answer_, POLLIN, 0};
    int ready = ::poll(&fd, 1, static_cast<int>(kLookEvery.count()));
    if (ready > 0) {
      char said[8];
      ssize_t n = ::read(answer_, said, sizeof said);
      if (n <= 0) {
        ended = n == 0;  // the child has gone, one way or another
        if (n < 0 && errno != EINTR && errno != EAGAIN) ended = true;
      }
      for (ssize_t i = 0; i < n; ++i) {
        loaded = loaded || said[i] == kConfigLoaded;
        opened = opened || said[i] == kOpened;
      }
      continue;
    }
    long kb = residentKb(child_);
    grown = startKb >= 0 && kb >= 0 && kb - startKb > kMemoryLimitKb;
    late = Clock::now() - started_ >= kTimeLimit;
    if (grown || late) break;
  }
  // Through, or merely waiting for a server once the configuration had loaded.
  safe_ = opened || (late && !grown && loaded);
  end();
  return *safe_;
}

}  // namespace pc
