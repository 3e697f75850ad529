/*
 * Puts different kinds of file at one path and checks which of them pc::openRegularFile opens.
 * Each table row brings a function that creates its file in a sandbox directory; the test then
 * opens the path, expects a stream or a null with errno set, and reads the stream back. A second
 * test covers a regular file whose permissions forbid reading.
 */
#include "pc/bios/regular_file.hpp"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

#include <cerrno>
#include <filesystem>
#include <fstream>
#include <functional>
#include <string>

#include "support/pty_process.hpp"

namespace {

namespace fs = std::filesystem;

// make creates the file at the path under test and may use dir for whatever a link points to;
// opens says whether the opening must succeed.
struct Kind {
  const char* name;
  std::function<void(const fs::path& at, const fs::path& dir)> make;
  bool opens;
};

void write(const fs::path& at, const std::string& text) { std::ofstream(at) << text; }

// Binding creates the socket's file, which remains after the descriptor is closed. The function
// returns void because the ASSERT macros leave it with a plain return.
void bindSocket(const fs::path& at) {
  int fd = ::socket(AF_UNIX, SOCK_STREAM, 0);
  ASSERT_GE(fd, 0);
  sockaddr_un address{};
  address.sun_family = AF_UNIX;
  // Copies at most one byte less than the field holds, so the zero from address{} still ends the
  // path.
  at.string().copy(address.sun_path, sizeof address.sun_path - 1);
  ASSERT_EQ(::bind(fd, reinterpret_cast<sockaddr*>(&address), sizeof address), 0);
  ::close(fd);
}

const Kind kKinds[] = {
    {"regular file", [](const fs::path& at, const fs::path&) { write(at, "driver"); }, true},
    {"link to a regular file",
     [](const fs::path& at, const fs::path& dir) {
       write(dir / "real", "driver");
       fs::create_symlink(dir / "real", at);
     },
     true},
    {"empty regular file", [](const fs::path& at, const fs::path&) { write(at, ""); }, true},
    {"missing", [](const fs::path&, const fs::path&) {}, false},
    {"directory", [](const fs::path& at, const fs::path&) { fs::create_directory(at); }, false},
    {"link to a directory",
     [](const fs::path& at, const fs::path& dir) {
       fs::create_directory(dir / "sub");
       fs::create_directory_symlink(dir / "sub", at);
     },
     false},
    {"FIFO without a writer",
     [](const fs::path& at, const fs::path&) { ASSERT_EQ(::mkfifo(at.c_str(), 0644), 0); }, false},
    {"link to /dev/null",
     [](const fs::path& at, const fs::path&) { fs::create_symlink("/dev/null", at); }, false},
    {"link to /dev/zero",
     [](const fs::path& at, const fs::path&) { fs::create_symlink("/dev/zero", at); }, false},
    {"link to /dev/tty",
     [](const fs::path& at, const fs::path&) { fs::create_symlink("/dev/tty", at); }, false},
    {"socket", [](const fs::path& at, const fs::path&) { bindSocket(at); }, false},
    {"dangling link",
     [](const fs::path& at, const fs::path& dir) { fs::create_symlink(dir / "nowhere", at); },
     false},
};

// Each kind of file at the driver's place; the opening must return at once (a
// FIFO would otherwise hold it for ever) and take only a plain file.
TEST(RegularFile, OpensOnlyAPlainFileAndNeverWaits) {
  for (const Kind& kind : kKinds) {
    SCOPED_TRACE(kind.name);
    testsupport::Sandbox dir(false);
    const fs::path at = fs::path(dir.path()) / "vegaf.com";
    kind.make(at, dir.path());
    // A failed ASSERT inside make only leaves that function, so the test has to stop here itself
    // rather than open a file that wasn't set up.
    if (HasFatalFailure()) return;
    errno = 0;
    std::FILE* file = pc::openRegularFile(at.c_str());
    EXPECT_EQ(file != nullptr, kind.opens);
    if (file == nullptr) {
      EXPECT_NE(errno, 0) << "a refusal says why";
      continue;
    }
    // An ordinary stream: blocking reads, closed on exec, the file's bytes.
    const int fd = ::fileno(file);
    // Opening a FIFO without O_NONBLOCK waits for a writer, but the stream handed back must not
    // carry that flag.
    EXPECT_EQ(::fcntl(fd, F_GETFL) & O_NONBLOCK, 0);
    EXPECT_NE(::fcntl(fd, F_GETFD) & FD_CLOEXEC, 0);
    char text[16] = {};
    const std::size_t n = std::fread(text, 1, sizeof text, file);
    // file_size follows links, so a link to a regular file is judged by the six bytes of its
    // target.
    EXPECT_EQ(std::string(text, n), fs::file_size(at) ? "driver" : "");
    std::fclose(file);
  }
}

TEST(RegularFile, AFileTheUserCannotReadIsRefused) {
  if (::geteuid() == 0) GTEST_SKIP() << "needs a user other than root, who reads every file";
  testsupport::Sandbox dir(false);
  const fs::path at = fs::path(dir.path()) / "vegaf.com";
  write(at, "driver");
  // Replaces the whole mode with owner write alone, so even the owner has no right to read.
  fs::permissions(at, fs::perms::owner_write);
  EXPECT_EQ(pc::openRegularFile(at.c_str()), nullptr);
  EXPECT_EQ(errno, EACCES);
}

}  // namespace
