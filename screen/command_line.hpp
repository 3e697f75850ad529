#pragma once
// The program's command line, as a Unix program's: --help and --version answer without a
// screen, anything else is left unread and the program runs.

namespace varmotis {

// Answers `--help` or `--version` as the first argument (status 0, or 1 when the answer
// cannot be written), before anything touches the terminal; otherwise runs `program`.
int runCommandLine(int argc, char** argv, int (*program)());

}  // namespace varmotis
