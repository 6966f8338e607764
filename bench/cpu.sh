#!/usr/bin/env bash
# CPU use of the desktop game under its own Xvfb (1920 x 1080, with a window manager): 30 s on the
# menu, then 30 s in a WALL game with both players' down keys held (a down key slides the block
# below the hole up, so the hole climbs against the scroll and the game runs the whole time), both
# in a window at zoom 1 with sound; then Escape, M, a new WALL game and 30 s of it muted; then
# Escape, a new WALL game, F11 and 30 s more with the same keys held in fullscreen (the picture x3),
# muted. The windowed game with sound is also paused (Pause) for a phase of its own.
# Sound goes through SDL's dummy driver unless SDL_AUDIODRIVER names another: the game mixes as it
# would for speakers (the mixing is the game's cost; a sound server's own is not counted), on any
# machine. The settings and progress live in a folder of the script's own, removed at the end.
# Prints each phase's CPU time (user + system, from /proc/PID/stat) as a share of one core, and the
# peak resident memory (VmHWM). Targets: 1 % menu, 5 % play in either, sound within 0.5 % of muted,
# 40 MB.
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
export SDL_AUDIODRIVER=${SDL_AUDIODRIVER:-dummy}
home=$(mktemp -d)
export XDG_CONFIG_HOME=$home/config XDG_STATE_HOME=$home/state
trap 'stop_all; rm -rf "$home"' EXIT
start_xvfb 1920x1080
start_window_manager

# --fresh: nothing saved is read, nor does the help of a very first run take the script's keys.
"$bin" --zoom 1 --fresh >/dev/null 2>&1 &
game=$!
started_pids+=("$game")
window=$(find_game_window)
[ -n "$window" ] || { echo "cpu.sh: the game's window did not appear" >&2; exit 1; }
xdotool windowfocus --sync "$window"
sleep 2  # start-up is not part of any phase

ticks_per_second=$(getconf CLK_TCK)
cpu_ticks() { awk '{print $14 + $15}' "/proc/$game/stat"; }
share() { awk -v t="$1" -v hz="$ticks_per_second" -v s="$2" 'BEGIN { printf "%.2f", 100 * t / hz / s }'; }

# Runs one phase of $seconds and sets phase_ticks and phase_wall.
measure() {
  local before after t0 t1
  before=$(cpu_ticks); t0=$(date +%s.%N)
  sleep "$seconds"
  after=$(cpu_ticks); t1=$(date +%s.%N)
  phase_ticks=$((after - before)); phase_wall=$(awk -v a="$t0" -v b="$t1" 'BEGIN { print b - a }')
}

# Still playing: the wells scroll, so the right well (x y width height in the window) changes
# between two looks.
expect_playing() {
  local well_a well_b
  well_a=$(region_print "$window" "$@"); sleep 0.4; well_b=$(region_print "$window" "$@")
  [ "$well_a" != "$well_b" ] || { echo "cpu.sh: the game was no longer running at the end of the $phase phase" >&2; exit 1; }
}

phase=menu
measure
menu_ticks=$phase_ticks; menu_wall=$phase_wall

select_mode "$window" 1
tap space
sleep 0.3
xdotool keydown Down keydown x
phase=play
measure
play_ticks=$phase_ticks; play_wall=$phase_wall
expect_playing 320 40 200 280
xdotool keyup Down keyup x

# The game with sound paused: nothing is due, so the program should sleep until a key.
tap Pause
sleep 0.5
phase=paused
measure
paused_ticks=$phase_ticks; paused_wall=$phase_wall
tap Pause

# The same again without sound: M on the menu, a fresh WALL game, the same keys for as long.
tap Escape
sleep 0.5
xdotool key m
tap space
sleep 0.3
xdotool keydown Down keydown x
phase=muted
measure
muted_ticks=$phase_ticks; muted_wall=$phase_wall
expect_playing 320 40 200 280
xdotool keyup Down keyup x

# A fresh WALL game, in fullscreen: the picture x3 at (121, 1) of the screen.
tap Escape
sleep 0.5
tap space
sleep 0.3
xdotool key F11
sleep 1
[ "$(xwininfo -id "$window" | awk '/Width:/ {print $2}')" = 1920 ] || { echo "cpu.sh: F11 did not give a fullscreen window" >&2; exit 1; }
xdotool keydown Down keydown x
phase=fullscreen
measure
full_ticks=$phase_ticks; full_wall=$phase_wall
# The right well's place in fullscreen.
expect_playing 1081 121 600 840
xdotool keyup Down keyup x

peak_kb=$(awk '/^VmHWM:/ {print $2}' "/proc/$game/status")
kill -0 "$game" 2>/dev/null || { echo "cpu.sh: the game ended early" >&2; exit 1; }

seconds_of() { awk -v t="$1" -v hz="$ticks_per_second" 'BEGIN { print t / hz }'; }
printf '%-30s %10s %10s %10s\n' phase "cpu s" "wall s" "one core"
printf '%-30s %10.2f %10.1f %9s%%   (target <= 1 %%)\n' "menu" "$(seconds_of $menu_ticks)" "$menu_wall" "$(share $menu_ticks $menu_wall)"
printf '%-30s %10.2f %10.1f %9s%%   (target <= 5 %%)\n' "WALL game, keys held, sound" "$(seconds_of $play_ticks)" "$play_wall" "$(share $play_ticks $play_wall)"
printf '%-30s %10.2f %10.1f %9s%%   (target below the menu)\n' "WALL game, paused" "$(seconds_of $paused_ticks)" "$paused_wall" "$(share $paused_ticks $paused_wall)"
printf '%-30s %10.2f %10.1f %9s%%   (sound - muted: %s %% of a core; target <= 0.5)\n' "WALL game, keys held, muted" "$(seconds_of $muted_ticks)" "$muted_wall" "$(share $muted_ticks $muted_wall)" \
  "$(awk -v a="$(share $play_ticks $play_wall)" -v b="$(share $muted_ticks $muted_wall)" 'BEGIN { printf "%.2f", a - b }')"
printf '%-30s %10.2f %10.1f %9s%%   (target <= 5 %%)\n' "WALL game, fullscreen, muted" "$(seconds_of $full_ticks)" "$full_wall" "$(share $full_ticks $full_wall)"
printf '%-30s %10.1f MB                (target <= 40 MB)\n' "peak resident (VmHWM)" "$(awk -v k=$peak_kb 'BEGIN { print k / 1024 }')"
