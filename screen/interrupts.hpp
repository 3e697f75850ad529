#pragma once
// The console's BIOS call, for the screen's own writers: the register record is the
// PC's, so this header is not part of what the program above sees.

#include "pc/bios/bios.hpp"

namespace varmotis {

using pc::REGS;

int int86(int interrupt, REGS* in, REGS* out);

}  // namespace varmotis
