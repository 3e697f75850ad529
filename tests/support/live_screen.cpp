/*
 * Follows a running program's output and keeps an emulated screen in step with it. PtyProcess
 * collects the bytes, and feedNew passes on those past fed_, so each byte reaches the emulator
 * once. The public waits differ only in when they stop reading.
 */
#include "support/live_screen.hpp"

#include "pc/display/glyphs.hpp"

namespace testsupport {

bool LiveScreen::feedNew(const Check& check) {
  const std::string& out = program_.output();
  std::string_view fresh = std::string_view(out).substr(fed_);
  fed_ = out.size();
  bool held = false;
  // A state that held after any frame counts, even if a later frame in the same batch replaced it;
  // all the bytes are fed regardless.
  screen_.feedFrames(fresh, [&](int) { held = held || check(screen_); });
  return held || check(screen_);
}

bool LiveScreen::waitFor(const Check& check, std::chrono::milliseconds timeout) {
  if (feedNew(check)) return true;
  auto deadline = std::chrono::steady_clock::now() + timeout;
  while (std::chrono::steady_clock::now() < deadline) {
    // The size is taken before reading, so the wait ends on the first new byte rather than on old
    // output.
    std::size_t before = program_.output().size();
    program_.readUntil([&](const std::string& out) { return out.size() > before; }, 100ms);
    if (feedNew(check)) return true;
  }
  return false;
}

void LiveScreen::settle(std::chrono::milliseconds quiet, std::chrono::milliseconds limit) {
  auto deadline = std::chrono::steady_clock::now() + limit;
  while (std::chrono::steady_clock::now() < deadline) {
    std::size_t before = program_.output().size();
    program_.readUntil([&](const std::string& out) { return out.size() > before; }, quiet);
    bool more = program_.output().size() > before;
    feedNew([](const VtermScreen&) { return false; });
    // A whole quiet period without a new byte ends the wait.
    if (!more) return;
  }
}

void LiveScreen::update() {
  program_.readUntil([](const std::string&) { return false; }, 50ms);
  feedNew([](const VtermScreen&) { return false; });
}

bool showsBytes(const VtermScreen& screen, int x, int y, std::string_view bytes,
                std::uint8_t right) {
  for (std::size_t i = 0; i < bytes.size(); ++i) {
    std::uint8_t next = i + 1 < bytes.size() ? static_cast<std::uint8_t>(bytes[i + 1]) : right;
    char32_t glyph = pc::joinedGlyph(static_cast<std::uint8_t>(bytes[i]), next);
    if (screen.glyph(x++, y) != (glyph == 0 ? U' ' : glyph)) return false;
  }
  return true;
}

}  // namespace testsupport
