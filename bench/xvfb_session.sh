# A private Xvfb for the measuring scripts (sourced, not run): start_xvfb [WIDTHxHEIGHT] picks a
# free display through -displayfd and exports DISPLAY; start_window_manager runs openbox on it
# (fullscreen is the window manager's to carry out); stop_all ends every process the script started.
started_pids=()

start_xvfb() {
  local size=${1:-1024x768} fifo_dir
  fifo_dir=$(mktemp -d)
  mkfifo "$fifo_dir/display"
  Xvfb -displayfd 3 -screen 0 "${size}x24" -nolisten tcp -noreset 3>"$fifo_dir/display" >/dev/null 2>&1 &
  started_pids+=($!)
  local number
  read -r -t 20 number <"$fifo_dir/display" || true
  rm -rf "$fifo_dir"
  if [[ ! "$number" =~ ^[0-9]+$ ]]; then
    echo "$(basename "$0"): Xvfb did not start" >&2
    return 1
  fi
  export DISPLAY=":$number"
  unset WAYLAND_DISPLAY SDL_VIDEODRIVER
}

start_window_manager() {
  openbox --sm-disable >/dev/null 2>&1 &
  started_pids+=($!)
  local tries
  for ((tries = 0; tries < 200; tries++)); do
    xprop -root _NET_SUPPORTING_WM_CHECK 2>/dev/null | grep -q 'window id' && return 0
    sleep 0.1
  done
  echo "$(basename "$0"): the window manager did not start" >&2
  return 1
}

# The id of the game's window once it is shown, waiting at most 20 s.
find_game_window() {
  timeout 20 xdotool search --sync --onlyvisible --name '^vorlix Ver\.0\.99$' | head -n 1
}

# Holds a key for about one menu tick (100 ms) and a bit, so that exactly one tick reads it.
tap() {
  xdotool keydown "$1"
  sleep 0.15
  xdotool keyup "$1"
}

# A fingerprint of a rectangle of a window (x y width height), from an xwd capture: equal
# fingerprints mean the rectangle shows the same pixels.
region_print() {
  xwd -silent -id "$1" | python3 -c '
import hashlib, struct, sys
x, y, w, h = map(int, sys.argv[1:5])
data = sys.stdin.buffer.read()
fields = struct.unpack_from(">25I", data, 0)
header, bits, line, colours = fields[0], fields[11], fields[12], fields[19]
start, step = header + colours * 12, bits // 8
rows = b"".join(data[start + r * line + x * step:start + r * line + (x + w) * step] for r in range(y, y + h))
print(hashlib.sha1(rows).hexdigest())' "$2" "$3" "$4" "$5"
}

# Selects the game mode on the menu (0 VORLIX, 1 WALL, 2 BINGO) with the cursor on GAME MODE, as
# it is at start. A key press reaches one or two menu ticks depending on where it falls between
# them, so the mode line is watched instead: held long, Left and Right stop at the two ends, and
# WALL is whatever the line shows between them.
select_mode() {
  local window=$1 mode=$2 line="296 152 145 17"
  xdotool keydown Left; sleep 0.5; xdotool keyup Left; sleep 0.2
  [ "$mode" = 0 ] && return 0
  local first last now tries
  first=$(region_print "$window" $line)
  xdotool keydown Right; sleep 0.5; xdotool keyup Right; sleep 0.2
  [ "$mode" = 2 ] && return 0
  last=$(region_print "$window" $line)
  for ((tries = 0; tries < 20; tries++)); do
    xdotool keydown Left; sleep 0.06; xdotool keyup Left; sleep 0.25
    now=$(region_print "$window" $line)
    [ "$now" != "$first" ] && [ "$now" != "$last" ] && return 0
    if [ "$now" = "$first" ]; then
      xdotool keydown Right; sleep 0.5; xdotool keyup Right; sleep 0.2
    fi
  done
  echo "$(basename "$0"): could not select mode $mode on the menu" >&2
  return 1
}

stop_all() {
  local i
  for ((i = ${#started_pids[@]} - 1; i >= 0; i--)); do
    kill "${started_pids[i]}" 2>/dev/null || true
    wait "${started_pids[i]}" 2>/dev/null || true
  done
}
