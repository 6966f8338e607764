#!/usr/bin/env bash
# Installs what playing needs, builds the game alone (Release, no tests) into build/ and starts it.
set -euo pipefail
cd "$(dirname "$0")/.."
scripts/deps.sh run
cmake -S . -B build -DCMAKE_BUILD_TYPE=Release -DBUILD_TESTING=OFF >/dev/null
cmake --build build -j"$(nproc)" --target vorlix
exec build/vorlix "$@"
