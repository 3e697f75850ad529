#include "pc/bios/bios.hpp"

#include "pc/display/video.hpp"

namespace pc {

namespace {

void writeCharAndAttribute(Video& video, const REGS& r) {
  // Only page 0 exists; the cells run on from the cursor and never scroll.
  if (r.h.bh != 0) return;
  int pos = cellIndex(video.cursorX, video.cursorY);
  for (unsigned n = 0; n < r.x.cx && pos < kCellCount; ++n, ++pos) {
    video.cells[pos] = Cell{r.h.al, r.h.bl};
  }
}

}  // namespace

int int86(Video& video, int interrupt, const REGS* in, REGS* out) {
  REGS r = *in;
  if (interrupt == 0x10 && r.h.ah == 0x09) writeCharAndAttribute(video, r);
  *out = r;
  return r.x.ax;
}

}  // namespace pc
