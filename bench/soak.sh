#!/usr/bin/env bash
# Runs a long soak: bench/soak.sh SEED TICKS. Built by default with AddressSanitizer and
# UndefinedBehaviorSanitizer, and with the standard library's bounds checks, so that every index
# into the board, rowMap and the tables is checked as well as the invariants after each tick.
# VORLIX_SOAK_SANITIZE=OFF builds a plain Release instead (faster, invariants only).
set -euo pipefail
if [ $# -ne 2 ]; then
  echo "usage: bench/soak.sh SEED TICKS" >&2
  exit 2
fi
root=$(cd "$(dirname "$0")/.." && pwd)
sanitize=${VORLIX_SOAK_SANITIZE:-ON}
build=${VORLIX_SOAK_BUILD:-$root/build-soak}
flags=""
[ "$sanitize" = ON ] && flags="-D_GLIBCXX_ASSERTIONS"
cmake -S "$root" -B "$build" -DBUILD_TESTING=ON -DCMAKE_BUILD_TYPE=RelWithDebInfo -DVORLIX_SANITIZE="$sanitize" \
  -DCMAKE_CXX_FLAGS="$flags" >/dev/null
cmake --build "$build" -j"$(nproc)" --target vorlix-soak >/dev/null
start=$(date +%s)
status=0
"$build/vorlix-soak" "$1" "$2" || status=$?
echo "soak.sh: seed $1, $2 ticks, sanitizers $sanitize: exit status $status after $(( $(date +%s) - start )) s"
exit $status
