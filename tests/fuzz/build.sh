#!/usr/bin/env bash
# Builds the libFuzzer target over the script language with clang, AddressSanitizer and
# UndefinedBehaviorSanitizer, the whole game instrumented for coverage: build-fuzz/vorlix-fuzz-script,
# or the target named as the first argument (vorlix-fuzz-net).
set -euo pipefail
root=$(cd "$(dirname "$0")/../.." && pwd)
build=${VORLIX_FUZZ_BUILD:-$root/build-fuzz}
CC=clang CXX=clang++ cmake -S "$root" -B "$build" -DBUILD_TESTING=ON -DCMAKE_BUILD_TYPE=RelWithDebInfo -DVORLIX_FUZZ=ON \
  -DVORLIX_SANITIZE=ON -DCMAKE_C_FLAGS=-fsanitize=fuzzer-no-link \
  -DCMAKE_CXX_FLAGS="-fsanitize=fuzzer-no-link -fsanitize-coverage-ignorelist=$root/tests/fuzz/coverage_ignore.txt" >/dev/null
target=${1:-vorlix-fuzz-script}
cmake --build "$build" -j"$(nproc)" --target "$target" >/dev/null
echo "$build/$target"
