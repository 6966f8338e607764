#!/usr/bin/env bash
# Installs what is missing, builds the web page into build-web/page/ and serves it on
# http://127.0.0.1:8000/ (`web.sh --build` only builds). The folder is static: copy it to any host.
# `web.sh --bundle` builds it and packs the whole folder as dist/vorlix-page-VERSION.tar.gz, with its
# SHA256SUMS, made byte for byte the same from the same commit (scripts/page-bundle.sh).
set -euo pipefail
cd "$(dirname "$0")/.."
scripts/deps.sh web
# Emscripten's tools need acorn, which Debian keeps where only its own Node.js looks by itself.
export NODE_PATH="${NODE_PATH:+$NODE_PATH:}/usr/share/nodejs"
emcmake cmake -S . -B build-web -DCMAKE_BUILD_TYPE=Release -DBUILD_TESTING=OFF >/dev/null
cmake --build build-web -j"$(nproc)"
[ "${1:-}" = "--build" ] && exit 0
[ "${1:-}" = "--bundle" ] && exec scripts/page-bundle.sh build-web/page "$(scripts/version.sh)" dist
exec node src/web/serve.mjs build-web/page "${PORT:-8000}"
