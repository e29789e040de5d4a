#pragma once
// For the benchmarks that time each case twice, ours beside another way,
// and print the ratio of the two after the runs.

#include <benchmark/benchmark.h>

#include <map>
#include <string>
#include <vector>

namespace bench {

// Console reporter that also keeps the adjusted time of every run by its
// name, less the "/real_time" that UseRealTime() appends.
class ratio_reporter : public benchmark::ConsoleReporter {
 public:
  enum clock { cpu_time, real_time };
  explicit ratio_reporter(clock c = cpu_time) : clock_(c) {}

  void ReportRuns(const std::vector<Run>& runs) override {
    for (const Run& r : runs) {
      std::string name = r.benchmark_name();
      size_t suffix = name.find("/real_time");
      if (suffix != std::string::npos) name.erase(suffix);
      times_[name] = clock_ == real_time ? r.GetAdjustedRealTime() : r.GetAdjustedCPUTime();
    }
    ConsoleReporter::ReportRuns(runs);
  }

  // The times of runs `a` and `b`; false when either did not run or `b`
  // took no time.
  bool times_of(const std::string& a, const std::string& b, double& ta, double& tb) const {
    auto x = times_.find(a);
    auto y = times_.find(b);
    if (x == times_.end() || y == times_.end() || y->second <= 0) return false;
    ta = x->second;
    tb = y->second;
    return true;
  }

 private:
  clock clock_;
  std::map<std::string, double> times_;
};

}  // namespace bench
