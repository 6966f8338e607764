#!/usr/bin/env bash
# The settings files under SIGKILL, at length: the test's writer killed ROUNDS times (default 2000)
# at random moments in the middle of its writes, each time followed by a start that must read both
# files without a word. The test command runs 25 rounds of the same loop.
set -euo pipefail
build=${1:-build}
rounds=${2:-2000}
VORLIX_KILL_ROUNDS=$rounds "$build/tests/settings/settings_test" \
  --gtest_filter='Store.AWriterKilledInTheMiddleOfManyWritesNeverLeavesAFileThatFailsToRead'
