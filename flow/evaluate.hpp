#pragma once
// Body-mass evaluation: from height (m) and weight (kg) to the index, its
// category and the three Persian lines shown under it.

#include <cstdint>

namespace varmotis {

bool inHeightRange(float l);  // 0.6 .. 3.0 m
bool inWeightRange(float w);  // 30 .. 250 kg

// Index and category (0 underweight .. 4 severely obese) of an in-range
// height and weight, and the verdict, advice and best-weight lines in screen
// bytes. Each line buffer needs 70 bytes for in-range input.
void evaluate(float l, float w, std::int16_t& yourindex, std::int16_t& ni, char* yourmsg1,
              char* yourmsg2, char* yourmsg3);

}  // namespace varmotis
