#include "flow/evaluate.hpp"

#include <cmath>
#include <cstdio>
#include <cstring>

namespace varmotis {
namespace {

// The lower height bound is a double: a typed 0.6 reads as the float just above it.
constexpr double kLowestHeight = 0.6;
constexpr float kHighestHeight = 3.0f;
constexpr float kLowestWeight = 30.0f;
constexpr float kHighestWeight = 250.0f;
constexpr float kBestWeightFactor = 22.0f;

// Screen bytes, leftmost cell first, read right to left; each %5.2f takes kilograms.

// "You suffer from thinness. See a doctor!"
const char kVerdict0[] =
    " ! \xA2\xFE\xF7\xEE \xF9\xE3\x9B\x90\xA4\xF5 \xED\xAA\xA5\x95 \xF9\x93 . "
    "\xA2\xFE\xA4\x93\xFC\xF5 \x9A\xF7\xA4 \xFD\xA4\xE8\x91\xF3 \xA5\x90 \x91\xF5\xAA ";
// "You must gain at least X kg!"
const char kAdvice0[] =
    "     !\xA2\xFE\xF8\xAA \xA4\x97\xEB\x91\x9D \xF4\xA4\xF0\xF8\xF3\xFE\xEE %5.2f "
    "\x91\x97 \xF1\xEC\x90\xA2\x9F \xA2\xFE\x91\x93 ";
// "Your best body weight is X kg."
const char kBest0[] =
    "     \xA2\xAA\x91\x93\xFC\xF5 \xF4\xA4\xF0\xF8\xF3\xFE\xEE %5.2f "
    "\x91\xF5\xAA \xF6\xA2\x93 \xF6\xA5\xF8 \xF6\xFE\xA4\x97\xFA\x93 ";

// "Congratulations! Your weight is normal."
const char kVerdict1[] =
    "              \x96\xA8\x90 \xFC\xE3\xFE\x93\xAF \x91\xF5\xAA \xF6\xA5\xF8 ! "
    "\xF4\xFE\xF8\xF0\xFC\xF5 \xED\xFE\xA4\x93\x97 \x91\xF5\xAA \xF9\x93 ";
// "You may gain up to X kg and lose up to Y kg!"
const char kAdvice1[] =
    " !\xA2\xFE\xF8\xAA \xA4\x97\xA4\xE8\xF2 \xF4\xA4\xF0\xF8\xF3\xFE\xEE %5.2f \x91\x97 "
    "\xF8 \xA4\x97 \xEB\x91\x9D \xF4\xA4\xF0\xF8\xF3\xFE\xEE %5.2f \x91\x97 "
    "\xA2\xFE\xF7\x90\xF8\x97\xFC\xF5 \x91\xF5\xAA ";
// "Your best body weight is X kg."
const char kBest1[] =
    "              .\xA2\xAA\x91\x93\xFC\xF5 \xF4\xA4\xF0\xF8\xF3\xFE\xEE %5.2f "
    "\x91\xF5\xAA \xF6\xA2\x93 \xF6\xA5\xF8 \xF6\xFE\xA4\x97\xFA\x93 ";

// "You are overweight. Don't worry!"
const char kVerdict2[] =
    " ! \xA2\xFE\xAA\x91\x93\xF7 \xF6\x90\xA4\xF0\xF7 \xFC\xF3\xF8 . "
    "\xA2\xFE\xA4\x90\xA2 \xF6\xA5\xF8 \xF9\xEA\x91\xAE\x90 \x91\xF5\xAA ";
// "It is enough to lose X kg!"
const char kAdvice2[] =
    " !\xA2\xFE\xF8\xAA \xA4\x97\xA4\xE8\xF2 \xF4\xA4\xF0\xF8\xF3\xFE\xEE %5.2f "
    "\x91\x97 \xF9\xEE \x96\xA8\x90 \xFC\xEA\x91\xEE ";
// "Your best body weight is X kg."
const char kBest2[] =
    " .\xA2\xAA\x91\x93\xFC\xF5 \xF4\xA4\xF0\xF8\xF3\xFE\xEE %5.2f "
    "\x91\xF5\xAA \xF6\xA2\x93 \xF6\xA5\xF8 \xF6\xFE\xA4\x97\xFA\x93 ";

// "You suffer from obesity. See a doctor!"
const char kVerdict3[] =
    " ! \xA2\xFE\xF7\xEE \xF9\xE3\x9B\x90\xA4\xF5 \xED\xAA\xA5\x95 \xF9\x93 . "
    "\xA2\xFE\xA4\x93\xFC\xF5 \x9A\xF7\xA4 \xFC\xEC\x91\x9D \xA5\x90 \x91\xF5\xAA ";
// "You must lose at least X kg!"
const char kAdvice3[] =
    "    !\xA2\xFE\xF8\xAA \xA4\x97\xA4\xE8\xF2 \xF4\xA4\xF0\xF8\xF3\xFE\xEE %5.2f "
    "\x91\x97 \xF1\xEC\x90\xA2\x9F \xA2\xFE\x91\x93 ";
// "Your best body weight is X kg."
const char kBest3[] =
    "   .\xA2\xAA\x91\x93\xFC\xF5 \xF4\xA4\xF0\xF8\xF3\xFE\xEE %5.2f "
    "\x91\xF5\xAA \xF6\xA2\x93 \xF6\xA5\xF8 \xF6\xFE\xA4\x97\xFA\x93 ";

// "You suffer from severe obesity. See a doctor!"
const char kVerdict4[] =
    " ! \xA2\xFE\xF7\xEE \xF9\xE3\x9B\x90\xA4\xF5 \xED\xAA\xA5\x95 \xF9\x93 . "
    "\xA2\xFE\x97\xA8\xFB \xA2\xFE\xA2\xAA \xFC\xEC\x91\x9D \xA4\x91\x9D\xA2 \x91\xF5\xAA ";
// "You must lose at least X!"
const char kAdvice4[] =
    "         ! \xA2\xFE\xF8\xAA \xA4\x97\xA4\xE8\xF2 %5.2f "
    "\x91\x97 \xA2\xFE\x91\x93 \xF1\xEC\x90\xA2\x9F ";
// "Your best body weight is X kg."
const char kBest4[] =
    "     .\xA2\xAA\x91\x93\xFC\xF5 \xF4\xA4\xF0\xF8\xF3\xFE\xEE %5.2f "
    "\x91\xF5\xAA \xF6\xA2\x93 \xF6\xA5\xF8 \xF6\xFE\xA4\x97\xFA\x93 ";

static_assert(sizeof kVerdict0 - 1 == 49 && sizeof kAdvice0 - 1 == 45 && sizeof kBest0 - 1 == 45);
static_assert(sizeof kVerdict1 - 1 == 54 && sizeof kAdvice1 - 1 == 69 && sizeof kBest1 - 1 == 55);
static_assert(sizeof kVerdict2 - 1 == 42 && sizeof kAdvice2 - 1 == 42 && sizeof kBest2 - 1 == 42);
static_assert(sizeof kVerdict3 - 1 == 48 && sizeof kAdvice3 - 1 == 44 && sizeof kBest3 - 1 == 44);
static_assert(sizeof kVerdict4 - 1 == 50 && sizeof kAdvice4 - 1 == 42 && sizeof kBest4 - 1 == 46);

const char* const kVerdicts[] = {kVerdict0, kVerdict1, kVerdict2, kVerdict3, kVerdict4};
const char* const kAdvices[] = {kAdvice0, kAdvice1, kAdvice2, kAdvice3, kAdvice4};
const char* const kBests[] = {kBest0, kBest1, kBest2, kBest3, kBest4};

std::int16_t categoryOf(std::int16_t index) {
  if (index <= 18) return 0;
  if (index <= 25) return 1;
  if (index <= 29) return 2;
  if (index <= 39) return 3;
  return 4;
}

// A whole number of index points as kg at this height, rounded once to double.
double kilograms(int points, long double s) {
  return static_cast<double>(static_cast<long double>(points) * s);
}

}  // namespace

bool inHeightRange(float l) { return l >= kLowestHeight && l <= kHighestHeight; }

bool inWeightRange(float w) { return w >= kLowestWeight && w <= kHighestWeight; }

void evaluate(float l, float w, std::int16_t& yourindex, std::int16_t& ni, char* yourmsg1,
              char* yourmsg2, char* yourmsg3) {
  // Only whole kilograms count; the square of a float is exact in long double,
  // so the quotient is the one rounding before the index is cut.
  const long double W = std::trunc(static_cast<long double>(w));
  const long double s = static_cast<long double>(l) * l;
  const long double q = W / s;
  yourindex = static_cast<std::int16_t>(q);
  ni = categoryOf(yourindex);

  std::strcpy(yourmsg1, kVerdicts[ni]);
  switch (ni) {
    case 0:
      std::sprintf(yourmsg2, kAdvices[0], kilograms(19 - yourindex, s));
      break;
    case 1:
      std::sprintf(yourmsg2, kAdvices[1], kilograms(yourindex - 19, s),
                   kilograms(25 - yourindex, s));
      break;
    case 2:
    case 3:
      std::sprintf(yourmsg2, kAdvices[ni], kilograms(yourindex - 25, s));
      break;
    default:
      std::sprintf(yourmsg2, kAdvices[4], kilograms(yourindex - 29, s));
      break;
  }
  std::sprintf(yourmsg3, kBests[ni], static_cast<double>(s * kBestWeightFactor));
}

}  // namespace varmotis
