#!/bin/sh
# Writes the stage solutions, the campaign and the summary table of this folder afresh with
# vorlix-solve, which plays every solution through the script runner before it writes it.
# Usage: tests/scenarios/stages/regenerate.sh [BUILD_DIR [--nodes K] [--beam W] [--plan P]]   (default: build)
set -eu
here=$(cd "$(dirname "$0")" && pwd)
root=$(cd "$here/../../.." && pwd)
build=${1:-$root/build}
[ $# -gt 0 ] && shift
cmake --build "$build" --target vorlix-solve
exec "$build/vorlix-solve" --all "$here" "$@"
