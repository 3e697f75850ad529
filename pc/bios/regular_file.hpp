#pragma once
// Opening a file for reading the way the PC's system does: only a plain file can be
// read there. A directory, a FIFO, a device or a socket is refused, and the check
// itself never waits (opening a FIFO for reading would wait for a writer).

#include <cstdio>

namespace pc {

// The regular file at `path` (a symbolic link is followed) open for reading, or
// nullptr with errno set when it is something else or cannot be read.
std::FILE* openRegularFile(const char* path);

}  // namespace pc
