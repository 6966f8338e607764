#!/usr/bin/env bash
# Draws the software-centre screenshots of data/screenshots/ with vorlix-script: the menu, a
# VORLIX stage, a WALL game and a BINGO result, each frame enlarged twice, pixel for pixel.
#   data/screenshots/make.sh [BUILD_DIR]     (default: build)
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)
root=$(cd "$here/../.." && pwd)
script="$(cd "${1:-$root/build}" && pwd)/vorlix-script"
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

# Holds a key for one menu tick.
tap() { printf 'down %s\nwait 100\nup %s\n' "$1" "$1"; }

{
  # The menu as the program starts, cursor on the mode.
  echo 'wait 100'
  echo 'frame menu.bmp'
} | (cd "$work" && "$script")

{
  # Stage 5 of VORLIX, a few seconds in.
  echo 'wait 100'
  tap Down; tap Down
  tap Right; tap Right; tap Right; tap Right
  tap Space
  echo 'wait 2000'
  echo 'frame vorlix.bmp'
} | (cd "$work" && "$script")

{
  # A WALL game with the second block type, both players moving.
  echo 'seed 7'
  echo 'wait 100'
  tap Right; tap Down; tap Right
  tap Space
  for k in A Left D Right X Up W Down A Left D Right; do
    printf 'down %s\nwait 300\nup %s\n' "$k" "$k"
  done
  echo 'wait 500'
  echo 'frame wall.bmp'
} | (cd "$work" && "$script")

# A BINGO game won by keys: the scenario's moves up to the bouncing marker on the result.
awk '/^frame anim3\.bmp$/ { exit } /^(#|frame|state)/ { next } { print }' "$root/tests/scenarios/bingo.vsc" |
  { cat; echo 'frame bingo.bmp'; } | (cd "$work" && "$script")

for name in menu vorlix wall bingo; do
  convert "$work/$name.bmp" -filter point -resize 200% -strip "$here/$name.png"
done
echo "wrote $(cd "$here" && ls menu.png vorlix.png wall.png bingo.png | tr '\n' ' ')into $here"
