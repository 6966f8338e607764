#!/usr/bin/env bash
# Network play through a delaying relay (bench/relay.py, outside the game's code), in figures:
# for each line, a WALL game of SECONDS (default 180) played by vorlix-netpair's two games from
# generated scripts (both players moving at random after the menu), the guest calling the relay
# and the relay the host. All lines run at once, each with its own ports. Prints one block a line;
# bench/README.md holds the table made from them.
#   bench/net_figures.sh [SECONDS] [extra vorlix-netpair options, e.g. --lockstep]
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
build=${VORLIX_BENCH_BUILD:-$root/build}
seconds=${1:-180}
shift || true
cmake --build "$build" -j2 --target vorlix-netpair >/dev/null
work=$(mktemp -d)
trap 'kill $(jobs -p) 2>/dev/null || true; rm -rf "$work"' EXIT
# The menu part of each side from the WALL test scripts, then random moves until the end.
python3 - "$root/tests/net" "$work" "$seconds" <<'PY'
import random, sys
src, out, seconds = sys.argv[1], sys.argv[2], int(sys.argv[3])
for side, stop, keys in (('host', 'up Space', ['Up', 'Down', 'Left', 'Right', 'W', 'A', 'D', 'X']),
                         ('guest', '# The game', ['Up', 'Down', 'Left', 'Right'])):
    lines = []
    for line in open(f'{src}/wall_{side}.vsc'):
        lines.append(line.rstrip('\n'))
        if line.startswith(stop):
            break
    rnd = random.Random(side)
    t = sum(int(l.split()[1]) for l in lines if l.startswith('wait '))
    while t < seconds * 1000:
        gap, hold = rnd.randint(100, 700), rnd.randint(30, 200)
        k = rnd.choice(keys)
        lines += [f'wait {gap}', f'down {k}', f'wait {hold}', f'up {k}']
        t += gap + hold
    open(f'{out}/{side}.vsc', 'w').write('\n'.join(lines) + '\n')
PY
lines=("a 20 0 0" "b 40 5 1" "c 80 20 2" "d 100 40 10" "e 150 0 1")
port=$((47800 + RANDOM % 1000))
pairs=()
for l in "${lines[@]}"; do
  read -r name delay jitter loss <<<"$l"
  port=$((port + 2))
  python3 "$root/bench/relay.py" --listen $((port + 1)) --to 127.0.0.1:$port --delay "$delay" --jitter "$jitter" \
    --loss "$loss" --seed "$port" --seconds $((seconds + 60)) >"$work/relay-$name.txt" &
  sleep 0.3
  "$build/vorlix-netpair" --port $port --connect 127.0.0.1:$((port + 1)) --timeout $((seconds + 50)) "$@" \
    "$work/host.vsc" "$work/guest.vsc" >"$work/pair-$name.txt" 2>&1 &
  pairs+=($!)
done
for p in "${pairs[@]}"; do wait "$p" || true; done
for l in "${lines[@]}"; do
  read -r name delay jitter loss <<<"$l"
  echo "== ($name) ${delay} ms each way, ${jitter} ms jitter, ${loss} % loss"
  cat "$work/pair-$name.txt"
  tail -1 "$work/relay-$name.txt" || true
done
