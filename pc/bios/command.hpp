#pragma once
// The PC's command interpreter. Its one program is the resident Persian display, built
// into the PC: the command that loads it is answered here, and no host file is ever run,
// neither from the current directory nor from anywhere else.

namespace pc {

// 0 for the command that loads the resident display ("vegaf.com", in any case, as DOS
// takes names); -1 for any other, which names no program of this PC.
int interpret(const char* command);

}  // namespace pc
