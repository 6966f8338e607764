// The floor reporter: collects the time of every run and prints the ratio table at the end.
#include "floor_reporter.h"

#include <cstdio>

namespace vorlix::bench {

void FloorReporter::ReportRuns(const std::vector<Run>& runs) {
  ConsoleReporter::ReportRuns(runs);
  for (const Run& run : runs) {
    if (run.error_occurred) continue;
    // With repetitions the median stands for the operation; a single run stands for itself.
    const bool median = run.run_type == Run::RT_Aggregate && run.aggregate_name == "median";
    if (run.run_type != Run::RT_Iteration && !median) continue;
    const std::string name = run.run_name.str();
    if (!median && fromMedian_.count(name)) continue;
    const double nanos = run.GetAdjustedCPUTime() * 1e9 / benchmark::GetTimeUnitMultiplier(run.time_unit);
    if (!nanos_.count(name)) order_.push_back(name);
    nanos_[name] = nanos;
    if (median) fromMedian_.insert(name);
  }
}

void FloorReporter::Finalize() {
  ConsoleReporter::Finalize();
  std::printf("\n%-28s %12s %12s %12s %8s %8s\n", "operation", "ns/op", "floor bytes", "memcpy ns", "ratio", "target");
  for (const std::string& name : order_) {
    if (name.size() >= kFloorSuffix.size() && name.compare(name.size() - kFloorSuffix.size(), kFloorSuffix.size(), kFloorSuffix) == 0)
      continue;
    const auto floor = nanos_.find(name + kFloorSuffix);
    const auto bytes = floorBytes_.find(name);
    if (floor == nanos_.end() || bytes == floorBytes_.end()) continue;
    const double ratio = nanos_[name] / floor->second;
    const auto target = targets_.find(name);
    char targetText[32] = "-";
    if (target != targets_.end()) {
      const bool met = ratio <= target->second;
      missed_ = missed_ || !met;
      std::snprintf(targetText, sizeof targetText, "<=%.0fx %s", target->second, met ? "ok" : "MISSED");
    }
    std::printf("%-28s %12.0f %12lld %12.0f %7.2fx %8s\n", name.c_str(), nanos_[name], static_cast<long long>(bytes->second),
                floor->second, ratio, targetText);
  }
  std::fflush(stdout);
}

}  // namespace vorlix::bench
