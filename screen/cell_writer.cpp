#include "screen/cell_writer.hpp"

#include "screen/interrupts.hpp"

namespace varmotis {

void chWrite(char ch, int color) {
  REGS r;
  r.h.ah = 9;  // video BIOS: write character and attribute at the cursor
  r.h.al = static_cast<unsigned char>(ch);
  r.x.cx = 1;
  r.h.bh = 0;
  r.h.bl = static_cast<unsigned char>(color);
  int86(0x10, &r, &r);
}

}  // namespace varmotis
