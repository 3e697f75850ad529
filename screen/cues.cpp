/*
 * Each tone is a sound, a delay that gives it its length, and a nosound that ends it.
 */
#include "screen/cues.hpp"

#include "screen/console.hpp"

namespace varmotis {

void beep() {
  sound(455);
  delay(200);
  nosound();
}

void music() {
  static const unsigned steps[5][2] = {
      {1000, 100}, {100, 200}, {455, 100}, {1250, 100}, {200, 200}};
  for (const auto& step : steps) {
    sound(step[0]);
    delay(step[1]);
    nosound();
  }
}

}  // namespace varmotis
