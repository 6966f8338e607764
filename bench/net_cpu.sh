#!/usr/bin/env bash
# CPU use of network play: a host and a guest window (each under its own Xvfb, so that each keeps
# its keyboard focus), joined through the test relay on loopback, by default 30 ms each way with
# nothing lost (VORLIX_NET_LINE="DELAY LOSS% JITTER" sets another line), playing by rollback as by
# default. 30 s on the menu, then 30 s of a WALL game
# with both machines' down keys held, as bench/cpu.sh does for the local game; prints each side's
# CPU time as a share of one core. Target: at most 2 % of one core more than the local game.
# VORLIX_CPU_SECONDS sets the length of each phase; the build is build/ (built when missing).
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
source "$root/bench/xvfb_session.sh"
seconds=${VORLIX_CPU_SECONDS:-30}
bin=$root/build/vorlix
relay_bin=$root/build/vorlix-udp-relay
if [ ! -x "$bin" ] || [ ! -x "$relay_bin" ]; then
  cmake -S "$root" -B "$root/build" -DCMAKE_BUILD_TYPE=Release >/dev/null
  cmake --build "$root/build" -j"$(nproc)" --target vorlix vorlix-udp-relay >/dev/null
fi
trap stop_all EXIT
port=$(python3 -c 'import socket; s = socket.socket(socket.AF_INET, socket.SOCK_DGRAM); s.bind(("127.0.0.1", 0)); print(s.getsockname()[1])')

start_xvfb
host_display=$DISPLAY
"$bin" --host "$port" >/dev/null 2>&1 &
host=$!
started_pids+=("$host")
relay_out=$(mktemp)
read -r line_delay line_loss line_jitter <<<"${VORLIX_NET_LINE:-30 0 0}"
"$relay_bin" "$port" "$line_delay" "$line_loss" "$line_jitter" $((4 * seconds + 60)) >"$relay_out" &
started_pids+=($!)
for _ in $(seq 50); do [ -s "$relay_out" ] && break; sleep 0.1; done
relay_port=$(head -n 1 "$relay_out")
start_xvfb
guest_display=$DISPLAY
"$bin" --join "127.0.0.1:$relay_port" >/dev/null 2>&1 &
guest=$!
started_pids+=("$guest")

window_of() { DISPLAY=$1 timeout 20 xdotool search --sync --onlyvisible --pid "$2" | head -n 1; }
host_window=$(window_of "$host_display" "$host")
guest_window=$(window_of "$guest_display" "$guest")
[ -n "$host_window" ] && [ -n "$guest_window" ] || { echo "net_cpu.sh: a window did not appear" >&2; exit 1; }
DISPLAY=$host_display xdotool windowfocus --sync "$host_window"
DISPLAY=$guest_display xdotool windowfocus --sync "$guest_window"
for _ in $(seq 100); do
  DISPLAY=$host_display xdotool getwindowname "$host_window" | grep -q 'network: ' && break
  sleep 0.1
done
sleep 2  # start-up is not part of either phase

ticks_per_second=$(getconf CLK_TCK)
cpu_ticks() { awk '{print $14 + $15}' "/proc/$1/stat"; }
share() { awk -v t="$1" -v hz="$ticks_per_second" -v s="$2" 'BEGIN { printf "%.2f", 100 * t / hz / s }'; }
measure() {  # prints "host_ticks guest_ticks wall_seconds"
  local h0 g0 t0 h1 g1 t1
  h0=$(cpu_ticks "$host"); g0=$(cpu_ticks "$guest"); t0=$(date +%s.%N)
  sleep "$seconds"
  h1=$(cpu_ticks "$host"); g1=$(cpu_ticks "$guest"); t1=$(date +%s.%N)
  echo $((h1 - h0)) $((g1 - g0)) "$(awk -v a="$t0" -v b="$t1" 'BEGIN { print b - a }')"
}
read -r menu_host menu_guest menu_wall < <(measure)

# The guest picks WALL with its Right, the host starts; then each holds its player's down key.
DISPLAY=$guest_display xdotool keydown Right sleep 0.02 keyup Right
sleep 0.3
DISPLAY=$host_display xdotool keydown space sleep 0.02 keyup space
sleep 0.5
DISPLAY=$host_display xdotool keydown Down
DISPLAY=$guest_display xdotool keydown Down
read -r play_host play_guest play_wall < <(measure)
DISPLAY=$host_display xdotool keyup Down
DISPLAY=$guest_display xdotool keyup Down
caption=$(DISPLAY=$host_display xdotool getwindowname "$host_window")
kill -0 "$host" 2>/dev/null && kill -0 "$guest" 2>/dev/null || { echo "net_cpu.sh: a game ended early" >&2; exit 1; }
well_a=$(DISPLAY=$host_display region_print "$host_window" 320 40 200 280); sleep 0.4
well_b=$(DISPLAY=$host_display region_print "$host_window" 320 40 200 280)
[ "$well_a" != "$well_b" ] || { echo "net_cpu.sh: the game was no longer running at the end of the play phase" >&2; exit 1; }

printf '%-28s %10s %10s\n' phase "host" "guest"
printf '%-28s %9s%% %9s%%\n' "menu (share of one core)" "$(share "$menu_host" "$menu_wall")" "$(share "$menu_guest" "$menu_wall")"
printf '%-28s %9s%% %9s%%\n' "WALL game, keys held" "$(share "$play_host" "$play_wall")" "$(share "$play_guest" "$play_wall")"
echo "host caption at the end: $caption"
