#include "pc/bios/command.hpp"

#include <strings.h>

namespace pc {

int interpret(const char* command) {
  if (command == nullptr) return -1;
  // The display is resident from power-on; loading it again changes nothing.
  return ::strcasecmp(command, "vegaf.com") == 0 ? 0 : -1;
}

}  // namespace pc
