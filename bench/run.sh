#!/usr/bin/env bash
# Builds the benchmarks in Release and prints their table, each operation beside its memcpy floor.
# Arguments go to the benchmark program (e.g. --benchmark_filter=Compose).
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
build=${VORLIX_BENCH_BUILD:-$root/build-bench}
cmake -S "$root" -B "$build" -DBUILD_TESTING=ON -DCMAKE_BUILD_TYPE=Release >/dev/null
cmake --build "$build" -j"$(nproc)" --target vorlix-bench >/dev/null
exec "$build/vorlix-bench" --benchmark_min_time=0.5 --benchmark_repetitions=3 \
  --benchmark_report_aggregates_only=true "$@"
