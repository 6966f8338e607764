#!/usr/bin/env bash
# The page's audit for bench/README.md: Lighthouse (mobile and desktop) and axe-core from the tests'
# lockfile, on the system's Chromium, over the page built into build-web/page (scripts/web.sh
# --build builds it when missing; `audit.sh FOLDER` audits another build of the page).
set -euo pipefail
cd "$(dirname "$0")/.."
scripts/deps.sh test
page=${1:-build-web/page}
[ -f "$page/vorlix.wasm" ] || scripts/web.sh --build
mkdir -p build-web/node
cp tests/web/package.json tests/web/package-lock.json build-web/node/
(cd build-web/node && PUPPETEER_SKIP_DOWNLOAD=1 npm ci --no-audit --no-fund --ignore-scripts --loglevel=error)
node bench/audit.mjs "$page" build-web/node/node_modules
