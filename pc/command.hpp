#pragma once
// The command interpreter: runs a program from the current directory.

namespace pc {

// Runs "./" + `name` directly: no shell, no PATH search, so nothing in the name can
// become another command. Waits for it and returns its wait status, or -1 when it
// could not be started. Names with a '/' are refused.
int runProgram(const char* name);

}  // namespace pc
