#pragma once
// What the fuzz targets share: a check that stops the run with a message, and a
// generator of chunk sizes and cut points that follows from the input itself, so
// that a saved crash replays exactly.

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <random>
#include <span>

#define FUZZ_CHECK(cond) ((cond) ? void(0) : fuzzsupport::fail(#cond, __FILE__, __LINE__))

namespace fuzzsupport {

[[noreturn]] inline void fail(const char* what, const char* file, int line) {
  std::fprintf(stderr, "%s:%d: check failed: %s\n", file, line, what);
  std::abort();
}

// Random choices seeded by the input: every mutation of the input also moves the
// chunk boundaries.
class Choices {
 public:
  explicit Choices(std::span<const std::uint8_t> data) {
    std::uint32_t h = 2166136261u;  // FNV-1a
    for (std::uint8_t b : data) h = (h ^ b) * 16777619u;
    rng_.seed(h);
  }
  // Uniform in [lo, hi].
  std::size_t between(std::size_t lo, std::size_t hi) {
    return std::uniform_int_distribution<std::size_t>(lo, hi)(rng_);
  }
  bool oneIn(std::size_t n) { return between(1, n) == 1; }
  // A chunk of 1..rest bytes, mostly short ones, where the splits matter.
  std::size_t chunk(std::size_t rest) {
    if (rest == 0) return 0;
    if (oneIn(8)) return rest;
    return between(1, rest < 8 ? rest : 8);
  }

 private:
  std::minstd_rand rng_;
};

}  // namespace fuzzsupport
