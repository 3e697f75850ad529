#pragma once
// The terminal's capabilities, read from the user's terminfo entry so that the entry cannot
// hurt. The terminfo library reads it on a thread with a stack of its own (its buffers are
// large, whatever `ulimit -s` says), with standard error caught meanwhile: a corrupted entry
// makes the library print there, which would stay on the user's screen, and an entry it
// complains about is not trusted. An entry that does not arrive in time (a FIFO in its place,
// a hung file system) is given up. Either way the safe subset is used, and start-up goes on.

#include <chrono>

#include "pc/terminal_caps.hpp"

namespace pc {

// Long enough for any entry on a loaded machine, short enough not to be noticed.
inline constexpr std::chrono::milliseconds kTerminfoTimeout{250};

// The capabilities for TERM, COLORTERM and TMUX as the environment has them.
TerminalCaps readTerminalCaps(std::chrono::milliseconds timeout = kTerminfoTimeout);

}  // namespace pc
