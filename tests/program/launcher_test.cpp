// The installed launcher, bin/varmotis, runs the program from any directory whatever the install
// prefix holds, and the manual page names that directory; a prefix CMake cannot install into is
// refused before anything is installed.

#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "support/pty_process.hpp"

namespace {

namespace fs = std::filesystem;
using namespace testsupport;

struct CommandRun {
  int status = -1;  // the exit status, -1 when it did not exit
  std::string output;
};

// Runs `cmake --install` of this build tree into `prefix`, no shell between, and collects what
// it says.
CommandRun installInto(const std::string& prefix) {
  std::vector<std::string> args = {
      VARMOTIS_CMAKE_COMMAND, "--install", VARMOTIS_BUILD_DIR, "--prefix", prefix,
      "--component",          "varmotis"};
  std::vector<char*> argv;
  for (auto& a : args) argv.push_back(a.data());
  argv.push_back(nullptr);
  int out[2];
  if (::pipe(out) != 0) return {};
  pid_t pid = ::fork();
  if (pid == 0) {
    ::dup2(out[1], 1);
    ::dup2(out[1], 2);
    ::close(out[0]);
    ::close(out[1]);
    ::execv(argv[0], argv.data());
    ::_exit(127);
  }
  ::close(out[1]);
  CommandRun run;
  char buf[4096];
  ssize_t n;
  while ((n = ::read(out[0], buf, sizeof buf)) > 0) run.output.append(buf, static_cast<size_t>(n));
  ::close(out[0]);
  int status = 0;
  if (pid > 0 && ::waitpid(pid, &status, 0) == pid && WIFEXITED(status)) {
    run.status = WEXITSTATUS(status);
  }
  return run;
}

struct Prefix {
  const char* name;
  const char* dir;  // below a fresh directory
};
void PrintTo(const Prefix& p, std::ostream* os) { *os << p.name; }

class Launcher : public ::testing::TestWithParam<Prefix> {};

TEST_P(Launcher, RunsTheInstalledProgramFromAnotherDirectory) {
  Sandbox base(/*withDriver=*/false);
  std::string prefix = base.path() + "/" + GetParam().dir;
  CommandRun install = installInto(prefix);
  ASSERT_EQ(install.status, 0) << install.output;

  // Started where there is no driver: only the launcher's change of directory lets it start.
  PtyProcess program({.cwd = base.path(),
                      .stdinKind = PtyOptions::Stdin::kPipe,
                      .stdinData = "k1.80 70\no",
                      .stdoutToPipe = true,
                      .controllingTty = false,
                      .binary = prefix + "/bin/varmotis"});
  auto status = program.wait();
  ASSERT_TRUE(status.has_value());
  ASSERT_TRUE(WIFEXITED(*status));
  EXPECT_EQ(WEXITSTATUS(*status), 0) << program.stdoutText() << program.stderrText();
  EXPECT_EQ(program.stdoutText(), "");
  EXPECT_EQ(program.stderrText(), "");

  // The manual page names the directory installed into, as roff shows it in a quoted argument.
  std::ifstream page(prefix + "/share/man/man1/varmotis.1");
  std::string text((std::istreambuf_iterator<char>(page)), {});
  std::string shown = prefix + "/libexec/varmotis/";
  for (std::size_t at = 0; (at = shown.find_first_of("\"\n", at)) != std::string::npos;) {
    shown.replace(at, 1, shown[at] == '"' ? "\\(dq" : " ");
  }
  EXPECT_NE(text.find(".I \"" + shown + "\"\n"), std::string::npos) << text;
  EXPECT_EQ(text.find('@'), std::string::npos) << "a name left unreplaced";
}

// What a shell would take as syntax inside or around a quoted word.
INSTANTIATE_TEST_SUITE_P(
    Prefixes, Launcher,
    ::testing::Values(Prefix{"Space", "my programs"}, Prefix{"SingleQuote", "it's"},
                      Prefix{"QuotesOnly", "'''"}, Prefix{"Newline", "two\nlines"},
                      Prefix{"Dollar", "$HOME${PATH}$(false)"},
                      Prefix{"DoubleQuoteAndBacktick", "say \"`false`\""},
                      Prefix{"SemicolonAndAmpersand", "a;b&&false|c"},
                      Prefix{"Everything", " '\n$\"`;#*?[a] -x"}),
    [](const ::testing::TestParamInfo<Prefix>& info) { return std::string(info.param.name); });

TEST(Launcher, APrefixWithABackslashIsRefusedBeforeAnythingIsInstalled) {
  Sandbox base(/*withDriver=*/false);
  std::string prefix = base.path() + "/back\\slash";
  CommandRun install = installInto(prefix);
  EXPECT_NE(install.status, 0);
  EXPECT_NE(install.output.find("Cannot install into"), std::string::npos) << install.output;
  // Nothing was made: not the prefix, nor what CMake would have made of it (back/slash).
  EXPECT_EQ(std::vector<fs::path>(fs::directory_iterator(base.path()), {}),
            std::vector<fs::path>{});
}

}  // namespace
