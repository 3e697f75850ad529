#pragma once
// The measurement cycle's screen texts: Iran System bytes in visual order (the
// first byte is the leftmost cell); a text's length is its width in cells.

namespace varmotis {

// "As a rule, a person grows fat when he eats more food than he needs!"
inline constexpr char kBanner[] =
    "\x20\x21\x20\xA2\xA4\xF8\xA1\x93\x20\x90\xA3\xE8\x20\xA2\xF8\xA1\x20\xA5\x91\xFE\xF7\x20\xA2\xA4\xF8\xF5\x20\xA4\x90\xA2\xEC\xF5\x20\xA5\x90\x20\xA9\xFE\x93\x20\xF9\xEE\x20\xA2\xF8\xAA\xFC\xF5\x20\xEB\x91\x9D\x20\xFC\xA8\xEE\x20\xFC\x97\xEC\xF8\x20\xF2\xF8\xAC\x90\x20";
// "How tall are you (in metres)?"
inline constexpr char kHeightPrompt[] =
    "\x20\x8C\x20\x28\xA4\x97\xF5\x20\x92\xA8\x9F\x20\xA4\x93\x29\x20\x96\xA8\x90\x20\xA4\xA2\xEC\x9D\x20\x91\xF5\xAA\x20\xA2\xEC\x20";
// "How much do you weigh (in kilograms)?"
inline constexpr char kWeightPrompt[] =
    "\x20\x8C\x20\x28\xF4\xA4\xF0\xF8\xF3\xFE\xEE\x20\x92\xA8\x9F\x20\xA4\x93\x29\x20\x96\xA8\x90\x20\xA4\xA2\xEC\x9D\x20\x91\xF5\xAA\x20\xF6\xA5\xF8\x20";

// The label row, left to right: "continue" without its first letter, that letter
// in red, seven blanks and "exit" without its first letter, that letter in red.
inline constexpr char kLabel1[] = "\xF9\xF5\x90\xA2";
inline constexpr char kLabel2[] = "\x90";
inline constexpr char kLabel3[] = "\x20\x20\x20\x20\x20\x20\x20\x9A\xF8\xA4";
inline constexpr char kLabel4[] = "\xA1";

// The keys of those red letters as a Persian layout types them, the letters alone: ا and خ.
inline constexpr int kContinueLetter = 0x90;
inline constexpr int kExitLetter = 0xA0;

static_assert(sizeof kBanner == 68 && sizeof kHeightPrompt == 33 && sizeof kWeightPrompt == 38);
static_assert(sizeof kLabel1 + sizeof kLabel2 + sizeof kLabel3 + sizeof kLabel4 == 16 + 4);

}  // namespace varmotis
