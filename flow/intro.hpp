#pragma once

namespace varmotis {

// Draws the intro screen, pauses two seconds and waits for one key.
void intro();

}  // namespace varmotis
