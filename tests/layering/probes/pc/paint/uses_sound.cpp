// A paint file that includes a sound header: the painter never reaches the speaker, and the
// fence must refuse it.
#include "pc/sound/tone_synth.hpp"
