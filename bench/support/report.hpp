#pragma once
// The benchmarks' figures. A benchmark repetition is one run of the program (or of one part of
// it) that records each of its figures, with the reference measured in that same run, as
// Google Benchmark counters. The reporter then prints one row per figure over all repetitions
// (median, min, max, target, reference, ratio, verdict) as tab-separated fields, which
// scripts/bench.sh gathers from every benchmark program into one table.

#include <benchmark/benchmark.h>

#include <cmath>
#include <functional>
#include <string>
#include <vector>

namespace bench {

struct Target {
  enum class Kind {
    kAtMost,       // value <= limit
    kWithin,       // |value - limit| <= tolerance
    kAtMostTimes,  // value <= limit x reference
    kReport,       // no target: shown for what it tells
  };
  Kind kind;
  double limit;
  double tolerance = 0;
};

struct Figure {
  std::string name;  // the row's label, unique over all benchmarks
  std::string unit;
  int decimals = 0;
  Target target;
  std::string reference;  // what the reference is; empty when there is none
};

// Registers `run` as a benchmark that records `figures`: one iteration per repetition.
void add(const std::string& name, std::vector<Figure> figures,
         std::function<void(benchmark::State&)> run);

// One run's value of a figure and of its reference.
void record(benchmark::State& state, const std::string& figure, double value,
            double reference = NAN);

// --smoke: one quick run of each benchmark, shorter waits; the targets are not judged.
bool smoke();

// Parses the arguments (--smoke, --runs=N, Google Benchmark's own), calls `declare`, which
// adds the benchmarks, runs them and prints the rows. 0 unless a benchmark failed to run.
int main(int argc, char** argv, const std::function<void()>& declare);

}  // namespace bench
