#!/usr/bin/env bash
# Installs what building needs, builds the meeting server alone (Release, no tests) into build/ and
# runs it in the foreground, for a LAN or a test: scripts/server.sh [--port PORT] [--max-rooms N]
# [--relay-limit BYTES] ... (vorlix-server --help lists them). Ctrl+C stops it.
set -euo pipefail
cd "$(dirname "$0")/.."
scripts/deps.sh run
cmake -S . -B build -DCMAKE_BUILD_TYPE=Release -DBUILD_TESTING=OFF >/dev/null
cmake --build build -j"$(nproc)" --target vorlix-server
exec build/vorlix-server "$@"
