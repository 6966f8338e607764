#!/usr/bin/env bash
# The computer's levels measured against each other: 200 games per pair at the default speed, in
# WALL and in BINGO, sides swapped after half of them. Usage: bench/arena.sh [GAMES] [SEED]
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
build=${VORLIX_BENCH_BUILD:-$root/build-bench}
games=${1:-200}
seed=${2:-1}
cmake -S "$root" -B "$build" -DCMAKE_BUILD_TYPE=Release >/dev/null
cmake --build "$build" -j2 --target vorlix-arena >/dev/null
for mode in wall bingo; do
  for pair in "1 random" "2 1" "3 2" "4 3" "5 4" "5 1"; do
    read -r left right <<<"$pair"
    echo "\$ vorlix-arena --mode $mode --left $left --right $right --games $games --seed $seed"
    "$build/vorlix-arena" --mode "$mode" --left "$left" --right "$right" --games "$games" --seed "$seed"
    echo
  done
done
