/*
 * Registers benchmarks with Google Benchmark, collects what their runs record and prints one
 * tab-separated row per figure. main sets the shared options first, because add reads them when it
 * fixes the number of repetitions during declare. In a run, record stores a value and its
 * reference as two counters told apart by a suffix. ReportRuns sorts them back into two lists, and
 * Finalize turns the lists into rows after the runs, in the order the figures were declared.
 */
#include "support/report.hpp"

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <iostream>
#include <map>
#include <set>
#include <sstream>

#include "support/isolated_environment.hpp"

namespace bench {

namespace {

constexpr const char* kRefSuffix = " (reference)";
constexpr int kDefaultRuns = 5;

struct Declared {
  std::string benchmark;
  std::vector<Figure> figures;
};

struct Options {
  bool smoke = false;
  int runs = kDefaultRuns;
};

Options& options() {
  static Options o;
  return o;
}

std::vector<Declared>& declared() {
  static std::vector<Declared> d;
  return d;
}

// Takes a copy because it sorts. An even count averages the middle two (1, 2, 3, 4 gives 2.5); no
// values give NaN, which fixed prints as a dash.
double median(std::vector<double> v) {
  if (v.empty()) return NAN;
  std::sort(v.begin(), v.end());
  std::size_t mid = v.size() / 2;
  return v.size() % 2 ? v[mid] : (v[mid - 1] + v[mid]) / 2;
}

std::string fixed(double v, int decimals) {
  if (std::isnan(v)) return "-";
  char text[64];
  std::snprintf(text, sizeof text, "%.*f", decimals, v);
  return text;
}

std::string targetText(const Figure& f) {
  const Target& t = f.target;
  switch (t.kind) {
    case Target::Kind::kAtMost:
      return "<= " + fixed(t.limit, f.decimals) + " " + f.unit;
    case Target::Kind::kWithin:
      return fixed(t.limit, f.decimals) + " +- " + fixed(t.tolerance, f.decimals) + " " + f.unit;
    case Target::Kind::kAtMostTimes:
      return "<= " + fixed(t.limit, 2) + " x ref";
    case Target::Kind::kReport:
      return "none";
  }
  return "";
}

bool meets(const Target& t, double value, double ratio) {
  switch (t.kind) {
    case Target::Kind::kAtMost:
      return value <= t.limit;
    case Target::Kind::kWithin:
      return std::abs(value - t.limit) <= t.tolerance;
    // Without a reference the ratio is NaN and this comparison is false, so it counts as a miss.
    case Target::Kind::kAtMostTimes:
      return ratio <= t.limit;
    case Target::Kind::kReport:
      return true;
  }
  return false;
}

// Collects every repetition's counters; prints the rows at the end.
class RowReporter : public benchmark::BenchmarkReporter {
 public:
  // Returning true lets the benchmarks go ahead; printing nothing keeps the library's usual header
  // out of the table.
  bool ReportContext(const Context&) override { return true; }

  void ReportRuns(const std::vector<Run>& runs) override {
    for (const Run& run : runs) {
      // With several repetitions the library also reports aggregates such as mean and median;
      // taking them in would add values that no run measured.
      if (run.run_type != Run::RT_Iteration) continue;
      const std::string& name = run.run_name.function_name;
      ran_.insert(name);
      if (run.error_occurred) {
        errors_[name] = run.error_message;
        continue;
      }
      for (const auto& [counter, value] : run.counters) {
        std::string key = counter;
        // The suffix marks a reference only at the very end of the name: in "x (reference)" it
        // starts at 1 and is 12 long, which makes up the full 13.
        std::size_t cut = key.rfind(kRefSuffix);
        if (cut != std::string::npos && cut + std::strlen(kRefSuffix) == key.size()) {
          refs_[key.substr(0, cut)].push_back(value.value);
        } else {
          values_[key].push_back(value.value);
        }
      }
    }
  }

  void Finalize() override {
    for (const Declared& d : declared()) {
      if (!ran_.contains(d.benchmark)) continue;  // filtered out
      for (const Figure& f : d.figures) printRow(d.benchmark, f);
    }
    std::cout.flush();
  }

  bool failed() const { return !errors_.empty(); }

 private:
  void printRow(const std::string& benchmark, const Figure& f) {
    std::ostringstream row;
    const std::vector<double>& v = values_[f.name];
    const std::vector<double>& r = refs_[f.name];
    auto error = errors_.find(benchmark);
    if (v.empty()) {
      std::string why = error == errors_.end() ? "no value" : error->second;
      // The empty fields keep the target sixth and the verdict tenth, as in a normal row.
      std::cout << f.name << "\tFAILED: " << why << "\t\t\t\t" << targetText(f)
                << "\t\t\t\tFAILED\n";
      return;
    }
    // The ratio shown is the median of the runs' own ratios, not the ratio of two medians. A
    // reference that is NaN or zero yields no ratio.
    std::vector<double> ratios;
    for (std::size_t i = 0; i < v.size() && i < r.size(); ++i) {
      if (!std::isnan(r[i]) && r[i] != 0) ratios.push_back(v[i] / r[i]);
    }
    double med = median(v);
    double ratio = median(ratios);
    int misses = 0;
    for (std::size_t i = 0; i < v.size(); ++i) {
      double ri = i < ratios.size() ? ratios[i] : NAN;
      if (!meets(f.target, v[i], ri)) ++misses;
    }
    std::string verdict;
    if (options().smoke || f.target.kind == Target::Kind::kReport) {
      verdict = "-";
    } else {
      verdict = meets(f.target, med, ratio) ? "ok" : "MISS";
      // With a limit of 10, runs of 9, 9, 9, 11 and 12 give "ok (2/5 runs miss)". When all runs
      // miss, MISS stands without a count.
      if (misses > 0 && (verdict == "ok" || misses < static_cast<int>(v.size()))) {
        verdict += " (" + std::to_string(misses) + "/" + std::to_string(v.size()) + " runs miss)";
      }
    }
    if (error != errors_.end()) verdict += "; a run failed: " + error->second;
    row << f.name << '\t' << fixed(med, f.decimals) << '\t'
        << fixed(*std::min_element(v.begin(), v.end()), f.decimals) << '\t'
        << fixed(*std::max_element(v.begin(), v.end()), f.decimals) << '\t' << f.unit << '\t'
        << targetText(f) << '\t' << (f.reference.empty() ? "-" : f.reference) << '\t'
        << fixed(median(r), f.decimals) << '\t' << fixed(ratio, 3) << '\t' << verdict << '\n';
    std::cout << row.str();
  }

  std::map<std::string, std::vector<double>> values_;
  std::map<std::string, std::vector<double>> refs_;
  std::map<std::string, std::string> errors_;
  std::set<std::string> ran_;
};

}  // namespace

void add(const std::string& name, std::vector<Figure> figures,
         std::function<void(benchmark::State&)> run) {
  declared().push_back({name, std::move(figures)});
  // The lambda keeps its own copy of run, since it is called after add has returned.
  benchmark::RegisterBenchmark(name.c_str(),
                               [run](benchmark::State& state) {
                                 for (auto _ : state) run(state);
                               })
      ->Iterations(1)
      ->Repetitions(options().smoke ? 1 : options().runs)
      ->UseRealTime()
      ->Unit(benchmark::kMillisecond);
}

void record(benchmark::State& state, const std::string& figure, double value, double reference) {
  state.counters[figure] = value;
  state.counters[figure + kRefSuffix] = reference;
}

bool smoke() { return options().smoke; }

int main(int argc, char** argv, const std::function<void()>& declare) {
  testsupport::IsolatedEnvironment isolated;
  std::vector<char*> args;
  for (int i = 0; i < argc; ++i) {
    if (std::strcmp(argv[i], "--smoke") == 0) {
      options().smoke = true;
    } else if (std::strncmp(argv[i], "--runs=", 7) == 0) {
      // atoi gives 0 for text that is no number, so --runs=0 and --runs=abc both end up as one
      // run.
      options().runs = std::max(1, std::atoi(argv[i] + 7));
    } else {
      args.push_back(argv[i]);
    }
  }
  int count = static_cast<int>(args.size());
  // The count is taken before this, so the closing null pointer that argv has by convention is not
  // counted as an argument.
  args.push_back(nullptr);
  benchmark::Initialize(&count, args.data());
  if (benchmark::ReportUnrecognizedArguments(count, args.data())) return 2;
  declare();
  RowReporter reporter;
  benchmark::RunSpecifiedBenchmarks(&reporter);
  benchmark::Shutdown();
  // A missed target shows in its row but leaves the exit status at 0.
  return reporter.failed() ? 1 : 0;
}

}  // namespace bench
