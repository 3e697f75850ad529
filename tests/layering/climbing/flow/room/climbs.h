#pragma once
// A program header in a folder of its own that climbs to the PC: refused like any other.
#include "../../pc/video.hpp"
