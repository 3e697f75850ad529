#include "pc/sound/pulse_target.hpp"

#include <gtest/gtest.h>

#include <optional>
#include <string>

#include "support/alsa_config.hpp"
#include "support/captured_stderr.hpp"
#include "support/scoped_env.hpp"

namespace {

// Only a device that is the pulse plugin itself goes to its server directly, with the server
// and sink its definition names (arguments too); anything else, built on it or not, does not.
TEST(PulseTarget, IsTheServerSinkAndFallbackOfAPulseDeviceAndNothingElse) {
  testsupport::AlsaConfig config(R"(
pcm.!default { type pulse }
pcm.named { type pulse server "unix:/run/elsewhere/native" device "headphones" }
pcm.argued {
  @args [ DEVICE ]
  @args.DEVICE { type string default "" }
  type pulse
  device $DEVICE
}
pcm.plugged { type plug slave.pcm "named" }
pcm.silent { type null }
pcm.falling { type pulse fallback "silent" }
pcm.selfish { type pulse fallback "selfish" }
)");
  ASSERT_FALSE(config.path().empty());
  testsupport::ScopedEnv env("ALSA_CONFIG_PATH", config.path());
  struct Case {
    const char* device;
    std::optional<pc::PulseTarget> target;
  };
  const Case cases[] = {
      {"default", pc::PulseTarget{"", "", ""}},
      {"named", pc::PulseTarget{"unix:/run/elsewhere/native", "headphones", ""}},
      {"argued", pc::PulseTarget{"", "", ""}},
      {"argued:DEVICE=speakers", pc::PulseTarget{"", "speakers", ""}},
      {"falling", pc::PulseTarget{"", "", "silent"}},
      // As the plugin: no fallback to the device itself.
      {"selfish", pc::PulseTarget{"", "", ""}},
      {"plugged", std::nullopt},
      {"silent", std::nullopt},
      {"nowhere", std::nullopt},
  };
  testsupport::CapturedStderr quiet;  // ALSA says what it cannot find
  for (const Case& c : cases) {
    SCOPED_TRACE(c.device);
    std::optional<pc::PulseTarget> got = pc::pulseTargetOf(c.device);
    ASSERT_EQ(got.has_value(), c.target.has_value());
    if (!got) continue;
    EXPECT_EQ(got->server, c.target->server);
    EXPECT_EQ(got->sink, c.target->sink);
    EXPECT_EQ(got->fallback, c.target->fallback);
  }
}

}  // namespace
