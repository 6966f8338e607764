// The benchmark reporter that sets every operation beside the memcpy of its byte count.
#pragma once
#include <benchmark/benchmark.h>

#include <cstdint>
#include <map>
#include <set>
#include <string>
#include <vector>

namespace vorlix::bench {

// The suffix of the floor benchmark that belongs to an operation: "<operation>/memcpy".
inline const std::string kFloorSuffix = "/memcpy";

// Prints the usual console table while the runs come in, then one line per operation: its CPU
// time (steadier than wall time on a shared machine; every benchmark is single-threaded),
// the bytes of its floor, the floor's time and the ratio of the two, with its target.
class FloorReporter : public benchmark::ConsoleReporter {
 public:
  // floorBytes: the bytes of each operation's floor; targets: the largest ratio an operation may
  // reach, for those that have one.
  FloorReporter(std::map<std::string, std::int64_t> floorBytes, std::map<std::string, double> targets)
      : floorBytes_(std::move(floorBytes)), targets_(std::move(targets)) {}

  void ReportRuns(const std::vector<Run>& runs) override;
  void Finalize() override;
  // 0 when every operation with a target met it, else 1.
  int Status() const { return missed_ ? 1 : 0; }

 private:
  std::map<std::string, std::int64_t> floorBytes_;
  std::map<std::string, double> targets_;
  std::map<std::string, double> nanos_;  // nanoseconds per iteration, by benchmark name
  std::set<std::string> fromMedian_;
  std::vector<std::string> order_;
  bool missed_ = false;
};

}  // namespace vorlix::bench
