#!/usr/bin/env bash
# Fuzzes for SECONDS (default 600) the network messages a guest sends to a host (`run_net.sh S`,
# or `run_net.sh S net`) or the datagrams clients send the meeting server (`run_net.sh S meet`),
# starting from the committed corpus, then merges what it found into tests/fuzz/net_corpus or
# tests/fuzz/meet_corpus.
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)
seconds=${1:-600}
what=${2:-net}
case "$what" in net|meet) ;; *) echo "usage: run_net.sh [SECONDS] [net|meet]" >&2; exit 2 ;; esac
fuzzer=$("$here/build.sh" "vorlix-fuzz-$what")
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
corpus="$here/${what}_corpus"
mkdir -p "$corpus"
# -max_len: room for a few hundred messages, a greeting and seconds of waiting among them.
(cd "$work" && "$fuzzer" -max_total_time="$seconds" -timeout=10 -rss_limit_mb=2048 -max_len=2048 \
  -print_final_stats=1 "$work" "$corpus")
"$fuzzer" -merge=1 "$corpus" "$work" >/dev/null 2>&1
echo "run_net.sh: corpus now holds $(ls "$corpus" | wc -l) inputs"
