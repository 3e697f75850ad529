#pragma once
// The samples a list of tone events stands for, rendered the plainest way: the reference the
// speaker's own renderer is checked against.

#include <span>
#include <vector>

#include "pc/sound/tone_synth.hpp"

namespace testsupport {

// The samples from `from` (sample 0) up to `to`, sample n standing for from + n / sampleRate.
// An event, in time order, takes effect at the first sample at or after its time; events
// before `from` set the state at `from`, where a tone then starts afresh.
std::vector<float> renderTones(std::span<const pc::ToneEvent> events, pc::MachineTime from,
                               pc::MachineTime to, double sampleRate);

}  // namespace testsupport
