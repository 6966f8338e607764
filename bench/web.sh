#!/usr/bin/env bash
# The web page's figures for bench/README.md: builds the page and the page benchmark with Emscripten
# into build-web-bench/ (timing the build), installs the tests' browser driver there, and runs
# bench/page_bench.mjs in the system's headless Chromium. `web.sh --cpu`: the browser's CPU only.
set -euo pipefail
cd "$(dirname "$0")/.."
scripts/deps.sh test
export NODE_PATH="${NODE_PATH:+$NODE_PATH:}/usr/share/nodejs"
unset CMAKE_CXX_COMPILER_LAUNCHER CMAKE_C_COMPILER_LAUNCHER
start=$(date +%s)
emcmake cmake -S . -B build-web-bench -DCMAKE_BUILD_TYPE=Release -DBUILD_TESTING=OFF -DVORLIX_PAGE_BENCH=ON >/dev/null
cmake --build build-web-bench -j"$(nproc)" >/dev/null
echo "build: $(( $(date +%s) - start )) s (Emscripten, $(nproc) cores)"
mkdir -p build-web-bench/node
cp tests/web/package.json tests/web/package-lock.json build-web-bench/node/
(cd build-web-bench/node && PUPPETEER_SKIP_DOWNLOAD=1 npm ci --no-audit --no-fund --ignore-scripts --loglevel=error)
# The native side: vorlix-bench of a Release build (bench/run.sh builds one in build-bench/).
native=${VORLIX_BENCH:-build-bench/vorlix-bench}
[ "${1:-}" = --cpu ] || [ -x "$native" ] || { cmake -S . -B build-bench -DBUILD_TESTING=ON -DCMAKE_BUILD_TYPE=Release >/dev/null && cmake --build build-bench -j"$(nproc)" --target vorlix-bench >/dev/null; }
node bench/page_bench.mjs build-web-bench "$native" "$@"
