#!/usr/bin/env bash
# CPU use of the desktop game under its own Xvfb: 30 s on the menu, then 30 s in a WALL game with
# both players' down keys held (a down key slides the block below the hole up, so the hole climbs
# against the scroll and the game runs the whole time); prints each phase's CPU time (user + system, from /proc/PID/stat) as a share of one
# core, and the peak resident memory (VmHWM). Targets: 1 % menu, 5 % play, 40 MB.
# VORLIX_BIN overrides the program (default build/vorlix, built when missing); VORLIX_CPU_SECONDS
# the length of each phase.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
source "$root/bench/xvfb_session.sh"
bin=${VORLIX_BIN:-$root/build/vorlix}
seconds=${VORLIX_CPU_SECONDS:-30}
if [ ! -x "$bin" ]; then
  cmake -S "$root" -B "$root/build" -DCMAKE_BUILD_TYPE=Release >/dev/null
  cmake --build "$root/build" -j"$(nproc)" --target vorlix >/dev/null
fi
trap stop_all EXIT
start_xvfb

"$bin" >/dev/null 2>&1 &
game=$!
started_pids+=("$game")
window=$(find_game_window)
[ -n "$window" ] || { echo "cpu.sh: the game's window did not appear" >&2; exit 1; }
xdotool windowfocus --sync "$window"
sleep 2  # start-up is not part of either phase

ticks_per_second=$(getconf CLK_TCK)
cpu_ticks() { awk '{print $14 + $15}' "/proc/$game/stat"; }
share() { awk -v t="$1" -v hz="$ticks_per_second" -v s="$2" 'BEGIN { printf "%.2f", 100 * t / hz / s }'; }

before=$(cpu_ticks); t0=$(date +%s.%N)
sleep "$seconds"
after=$(cpu_ticks); t1=$(date +%s.%N)
menu_ticks=$((after - before)); menu_wall=$(awk -v a="$t0" -v b="$t1" 'BEGIN { print b - a }')

select_mode "$window" 1
tap space
sleep 0.3
xdotool keydown Down keydown x
before=$(cpu_ticks); t0=$(date +%s.%N)
sleep "$seconds"
after=$(cpu_ticks); t1=$(date +%s.%N)
xdotool keyup Down keyup x
play_ticks=$((after - before)); play_wall=$(awk -v a="$t0" -v b="$t1" 'BEGIN { print b - a }')

# Still playing: the wells scroll, so the right well changes between two looks.
well_a=$(region_print "$window" 320 40 200 280); sleep 0.4; well_b=$(region_print "$window" 320 40 200 280)
[ "$well_a" != "$well_b" ] || { echo "cpu.sh: the game was no longer running at the end of the play phase" >&2; exit 1; }
peak_kb=$(awk '/^VmHWM:/ {print $2}' "/proc/$game/status")
kill -0 "$game" 2>/dev/null || { echo "cpu.sh: the game ended early" >&2; exit 1; }

printf '%-22s %10s %10s %10s\n' phase "cpu s" "wall s" "one core"
printf '%-22s %10.2f %10.1f %9s%%   (target <= 1 %%)\n' "menu" "$(awk -v t=$menu_ticks -v hz=$ticks_per_second 'BEGIN{print t/hz}')" "$menu_wall" "$(share $menu_ticks $menu_wall)"
printf '%-22s %10.2f %10.1f %9s%%   (target <= 5 %%)\n' "WALL game, keys held" "$(awk -v t=$play_ticks -v hz=$ticks_per_second 'BEGIN{print t/hz}')" "$play_wall" "$(share $play_ticks $play_wall)"
printf '%-22s %10.1f MB                (target <= 40 MB)\n' "peak resident (VmHWM)" "$(awk -v k=$peak_kb 'BEGIN { print k / 1024 }')"
