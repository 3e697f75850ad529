#pragma once

namespace varmotis {

void beep();   // a 455 Hz tone of 200 ms: an entry screen is ready, or a value was refused
void music();  // five tones back to back, 700 ms: the result is coming

}  // namespace varmotis
