/*
 * Runs a private PipeWire with its session manager, PulseAudio front end and session bus, all
 * under one temporary directory. The constructor checks the tools, writes the configuration,
 * starts the bus and then calls start, which restart uses again on the same directory. Failures
 * are not thrown: they are left as text in failure_, which is empty once the sink is up.
 */
#include "support/pipewire_server.hpp"

#include <fcntl.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <thread>

namespace testsupport {

namespace fs = std::filesystem;
using namespace std::chrono_literals;

namespace {

constexpr const char* kSink = R"(context.objects = [
  { factory = adapter
    args = {
      factory.name     = support.null-audio-sink
      node.name        = "varmotis"
      media.class      = Audio/Sink
      audio.position   = [ MONO ]
      audio.rate       = 48000
      object.linger    = true
    }
  }
]
)";

}  // namespace

std::string PipeWireServer::alsaPlugin() {
  // The name is relative on purpose: joining an absolute path to a root would drop the root.
  const char* name = "usr/lib/x86_64-linux-gnu/alsa-lib/libasound_module_pcm_pipewire.so";
  if (const char* root = std::getenv("VARMOTIS_PIPEWIRE_ALSA")) {
    fs::path p = fs::path(root) / name;
    if (fs::exists(p)) return p.string();
  }
  fs::path installed = fs::path("/") / name;
  return fs::exists(installed) ? installed.string() : "";
}

PipeWireServer::PipeWireServer(Path path) : path_(path) {
  for (const char* p :
       {"pipewire", "wireplumber", "pipewire-pulse", "pactl", "parec", "dbus-daemon"}) {
    if (!onPath(p)) {
      failure_ = std::string(p) + " is not installed";
      return;
    }
  }
  if (path == Path::kAlsa && alsaPlugin().empty()) {
    failure_ = "the pipewire-alsa plugin is neither installed nor unpacked";
    return;
  }
  std::string pattern = (fs::temp_directory_path() / "varmotis-pipewire-XXXXXX").string();
  // mkdtemp writes the chosen name over the X's in pattern, so dir_ can be taken only afterwards.
  if (::mkdtemp(pattern.data()) == nullptr) {
    failure_ = "no temporary directory";
    return;
  }
  dir_ = pattern;
  fs::create_directories(dir_ + "/config/pipewire/pipewire.conf.d");
  std::ofstream(dir_ + "/config/pipewire/pipewire.conf.d/varmotis.conf") << kSink;
  // Written for either path, but env() names this file only for Path::kAlsa.
  std::ofstream(dir_ + "/alsa.conf") << "pcm_type.pipewire { lib \"" << alsaPlugin()
                                     << "\" }\npcm.!default { type pipewire playback_node \"-1\" "
                                        "capture_node \"-1\" }\n";
  // The environment is built from dir_, so it has to come after the directory is made.
  std::vector<std::string> env = daemonEnv();
  // The session manager wants a session bus: one of our own.
  bus_ = spawnTool({"dbus-daemon", "--session", "--nofork", "--nopidfile",
                    "--address=unix:path=" + dir_ + "/bus"},
                   env);
  if (bus_ < 0) {
    failure_ = "dbus-daemon did not start";
    return;
  }
  // Waits up to 100 * 20 ms = 2 s for the bus socket, because the session manager needs it at
  // start-up.
  for (int i = 0; i < 100 && !fs::exists(dir_ + "/bus"); ++i) std::this_thread::sleep_for(20ms);
  start();
}

std::vector<std::string> PipeWireServer::daemonEnv() const {
  // The local variable hides the method of the same name, hence this->env().
  std::vector<std::string> env = this->env();
  env.push_back("PIPEWIRE_DEBUG=3");
  env.push_back("WIREPLUMBER_DEBUG=2");
  return env;
}

void PipeWireServer::start() {
  failure_.clear();
  // Opened for appending, so the daemons do not overwrite one another's lines and a restart keeps
  // the earlier log.
  int log = ::open((dir_ + "/log").c_str(), O_WRONLY | O_CREAT | O_APPEND | O_CLOEXEC, 0600);
  std::vector<std::string> env = daemonEnv();
  for (const char* daemon : {"pipewire", "wireplumber", "pipewire-pulse"}) {
    pid_t pid = spawnTool({daemon}, env, log, log);
    if (pid < 0) {
      failure_ = std::string(daemon) + " did not start";
      break;
    }
    // Recorded at once, so that the destructor also ends the daemons already running when a later
    // one fails to start.
    pids_.push_back(pid);
    // The other two are clients of the first daemon, so its socket must exist before they start.
    if (pids_.size() == 1) {
      for (int i = 0; i < 100 && !fs::exists(dir_ + "/pipewire-0"); ++i) {
        std::this_thread::sleep_for(20ms);
      }
    }
  }
  if (log >= 0) ::close(log);
  if (!failure_.empty()) return;
  for (int i = 0; i < 100; ++i) {
    for (pid_t pid : pids_) {
      // With WNOHANG the pid comes back only if that daemon has ended; waiting on for the sink
      // would then be pointless.
      if (::waitpid(pid, nullptr, WNOHANG) == pid) {
        failure_ = "a PipeWire daemon ended at start-up";
        return;
      }
    }
    if (sinkState() != "") return;  // the session manager has the sink in place
    std::this_thread::sleep_for(50ms);
  }
  failure_ = "PipeWire did not show its sink within 5 s";
}

void PipeWireServer::kill() {
  // All are killed before any is waited for, so none runs on while another is reaped. The bus is
  // left running for restart().
  for (pid_t pid : pids_) ::kill(pid, SIGKILL);
  for (pid_t pid : pids_) ::waitpid(pid, nullptr, 0);
  pids_.clear();
}

bool PipeWireServer::restart() {
  kill();
  std::error_code ignored;
  // With the old socket file in place, the wait in start() would end at once, before the new
  // daemon listens.
  fs::remove(dir_ + "/pipewire-0", ignored);  // what a crash leaves behind
  start();
  return failure_.empty();
}

PipeWireServer::~PipeWireServer() {
  // In reverse order of starting, so the clients go before the server and the bus they use goes
  // last.
  for (auto p = pids_.rbegin(); p != pids_.rend(); ++p) endProcess(*p);
  endProcess(bus_);
  if (!dir_.empty()) {
    std::error_code ignored;
    fs::remove_all(dir_, ignored);
  }
}

std::vector<std::string> PipeWireServer::env() const {
  // Daemons and clients share these paths, which is how they find each other's sockets and miss
  // those of the user's session.
  std::vector<std::string> env = {"HOME=" + dir_,
                                  "XDG_RUNTIME_DIR=" + dir_,
                                  "XDG_CONFIG_HOME=" + dir_ + "/config",
                                  "XDG_STATE_HOME=" + dir_ + "/state",
                                  "PULSE_SERVER=unix:" + dir_ + "/pulse/native",
                                  "DBUS_SESSION_BUS_ADDRESS=unix:path=" + dir_ + "/bus"};
  // ALSA's default device is this server, by the path chosen, and nothing of the system's.
  env.push_back(path_ == Path::kAlsa ? "ALSA_CONFIG_PATH=" + dir_ + "/alsa.conf"
                                     : std::string("ALSA_CONFIG_PATH=" VARMOTIS_SOURCE_DIR
                                                   "/tests/pulse-alsa.conf"));
  return env;
}

bool PipeWireServer::forceQuantum(int frames) const {
  if (!onPath("pw-metadata")) return false;
  return tool({"pw-metadata", "-n", "settings", "0", "clock.force-quantum", std::to_string(frames)})
      .has_value();
}

std::string PipeWireServer::log() const {
  std::ifstream in(dir_ + "/log");
  std::stringstream text;
  text << in.rdbuf();
  return text.str();
}

}  // namespace testsupport
