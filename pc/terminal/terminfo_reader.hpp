#pragma once
// The user's terminfo entry, read so that it cannot hurt. The terminfo library reads it on a
// thread with a stack of kThreadStack (its buffers are large, whatever `ulimit -s` says), with
// standard error caught meanwhile: on a corrupted entry the library prints there, which would
// stay on the user's screen, and an entry it complains about is not trusted. An entry that does
// not arrive in time (a FIFO in its place, a hung file system) is given up. Either way there is
// no entry, the capabilities are the safe subset with what the environment adds, and start-up
// goes on.

#include <chrono>
#include <optional>
#include <string>

#include "pc/terminal/terminal_caps.hpp"

namespace pc {

// Long enough for any entry on a loaded machine, short enough not to be noticed.
inline constexpr std::chrono::milliseconds kTerminfoTimeout{250};

// readTerminfo(term), guarded as above; none when given up.
std::optional<TerminfoFacts> readTerminfoGuarded(
    const std::string& term, std::chrono::milliseconds timeout = kTerminfoTimeout);

}  // namespace pc
