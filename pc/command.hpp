#pragma once
// The command interpreter: runs a program from the current directory.

#include <signal.h>

namespace pc {

// Runs "./" + `name` directly: no shell, no PATH search, so nothing in the name can
// become another command. Waits for it and returns its wait status, or -1 when it
// could not be started. Names with a '/' are refused. The program runs with `signalMask`
// when given (the mask this process started with), else with ours.
int runProgram(const char* name, const sigset_t* signalMask = nullptr);

}  // namespace pc
