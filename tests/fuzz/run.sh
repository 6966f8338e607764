#!/usr/bin/env bash
# Fuzzes the script language for SECONDS (default 600), starting from the committed corpus, then
# merges what it found into tests/fuzz/corpus (only inputs that add coverage are kept).
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)
seconds=${1:-600}
fuzzer=$("$here/build.sh")
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
mkdir -p "$here/corpus"
# -timeout: no input within the wait budget comes near 10 s; one that does is a hang.
# -rss_limit_mb: the runner keeps one game; growth beyond this is a leak or a runaway queue.
# -max_len: room for a few hundred script lines.
(cd "$work" && "$fuzzer" -max_total_time="$seconds" -timeout=10 -rss_limit_mb=2048 -max_len=4096 \
  -dict="$here/script.dict" -print_final_stats=1 "$work" "$here/corpus")
"$fuzzer" -merge=1 "$here/corpus" "$work" >/dev/null 2>&1
echo "run.sh: corpus now holds $(ls "$here/corpus" | wc -l) inputs"
