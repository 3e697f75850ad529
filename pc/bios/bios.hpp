#pragma once
// The PC BIOS software-interrupt call and its register record.

#include <cstdint>

namespace pc {

struct Video;

struct WORDREGS {
  std::uint16_t ax, bx, cx, dx, si, di, cflag, flags;
};
struct BYTEREGS {
  std::uint8_t al, ah, bl, bh, cl, ch, dl, dh;
};
// The 8-bit halves alias the low and high bytes of ax..dx, as on the PC.
union REGS {
  WORDREGS x;
  BYTEREGS h;
};

// Raises `interrupt` with the registers of `in`, stores the registers found
// afterwards in `out` and returns ax. Interrupt 0x10 function 09h writes AL with
// attribute BL, CX times, from the cursor of page 0 without moving it.
int int86(Video& video, int interrupt, const REGS* in, REGS* out);

}  // namespace pc
