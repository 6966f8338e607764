#!/usr/bin/env bash
# Prints vorlix's version, the one of `project(vorlix VERSION ...)` in CMakeLists.txt that the
# programs, the page and the packages all take.
set -euo pipefail
cd "$(dirname "$0")/.."
version=$(sed -n 's/^project(vorlix VERSION \([0-9][0-9.]*\)[ )].*/\1/p' CMakeLists.txt)
[ -n "$version" ] || { echo "version.sh: no project(vorlix VERSION ...) in CMakeLists.txt" >&2; exit 1; }
echo "$version"
