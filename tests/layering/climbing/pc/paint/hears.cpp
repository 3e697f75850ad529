// A paint file that includes a sound header through the layer directory: the include check
// must refuse it, since paint may not include sound.
#include "pc/sound/tone_synth.hpp"
