#!/usr/bin/env bash
# Fuzzes the network messages a guest sends to a host for SECONDS (default 600), starting from the
# committed corpus, then merges what it found into tests/fuzz/net_corpus.
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)
seconds=${1:-600}
fuzzer=$("$here/build.sh" vorlix-fuzz-net)
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
mkdir -p "$here/net_corpus"
# -max_len: room for a few hundred messages, a greeting and seconds of waiting among them.
(cd "$work" && "$fuzzer" -max_total_time="$seconds" -timeout=10 -rss_limit_mb=2048 -max_len=2048 \
  -print_final_stats=1 "$work" "$here/net_corpus")
"$fuzzer" -merge=1 "$here/net_corpus" "$work" >/dev/null 2>&1
echo "run_net.sh: corpus now holds $(ls "$here/net_corpus" | wc -l) inputs"
