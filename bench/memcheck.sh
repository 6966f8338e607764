#!/usr/bin/env bash
# A short session of the desktop game under its own Xvfb through valgrind's memcheck: the menu,
# a WALL game with keys pressed and released, Escape back to the menu, a single-player game with
# the help and a pause, and
# the end of the program by SIGTERM (which SDL turns into a quit event, so the program ends
# normally and its memory can be accounted). Passes when memcheck finds no error and no definite
# leak outside what bench/valgrind.supp suppresses (and explains).
# VORLIX_BIN overrides the program (default build/vorlix, built when missing).
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
source "$root/bench/xvfb_session.sh"
bin=${VORLIX_BIN:-$root/build/vorlix}
if [ ! -x "$bin" ]; then
  cmake -S "$root" -B "$root/build" -DCMAKE_BUILD_TYPE=Release >/dev/null
  cmake --build "$root/build" -j"$(nproc)" --target vorlix >/dev/null
fi
log=${VORLIX_MEMCHECK_LOG:-$(mktemp --suffix=.memcheck.log)}
trap stop_all EXIT
start_xvfb

valgrind --tool=memcheck --leak-check=full --show-leak-kinds=definite --errors-for-leak-kinds=definite \
  --suppressions="$root/bench/valgrind.supp" --gen-suppressions=all --num-callers=30 \
  --error-exitcode=99 -s --log-file="$log" "$bin" --fresh >/dev/null 2>&1 &
game=$!
started_pids+=("$game")
window=$(timeout 120 xdotool search --sync --onlyvisible --name '^vorlix Ver\.0\.99$' | head -n 1)
[ -n "$window" ] || { echo "memcheck.sh: the game's window did not appear" >&2; exit 1; }
xdotool windowfocus --sync "$window"
sleep 3

select_mode "$window" 1
tap space
for key in Left Up Right Down a w d x Left Right; do
  xdotool keydown "$key"; sleep 0.7; xdotool keyup "$key"
done
tap Escape
sleep 1
select_mode "$window" 0
tap space
# The help over the game, a page on, closed; the game stays paused until Pause.
for key in F1 Right Escape Pause; do
  tap "$key"
done
for key in Left Down Right Up; do
  xdotool keydown "$key"; sleep 0.7; xdotool keyup "$key"
done
xdotool keydown p; sleep 1; xdotool keyup p
sleep 1
tap Escape
sleep 1

kill -TERM "$game"
status=0
wait "$game" || status=$?
started_pids=("${started_pids[@]:0:1}")
# The game's own summary; libdbus forks a short-lived helper whose summary is in the log too.
grep -E "^==$game== .*(ERROR SUMMARY|definitely lost|indirectly lost|possibly lost|still reachable|suppressed:)" "$log" |
  sed 's/^==[0-9]*== //'
grep -E "^--$game-- used_suppression:|^ *[0-9]+ +sdl2-" "$log" | sed 's/^--[0-9]*-- //' || true
echo "memcheck.sh: valgrind exit status $status (99 = errors or definite leaks found); full log: $log"
[ "$status" -eq 0 ]
