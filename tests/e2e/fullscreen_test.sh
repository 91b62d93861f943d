#!/usr/bin/env bash
# Desktop fullscreen in a real X session with a window manager: F11 makes the
# window the size of the screen (and the back buffer follows, as the title's
# size shows), F11 again brings back the old size, and --fullscreen starts in
# it. The F11 choice is saved to the settings file. F12 saves a PNG of the
# window's size into the pictures folder, windowed and fullscreen.
#   fullscreen_test.sh <cogmire binary> <x11 window helper>
set -euo pipefail

game=$1
helper=$2
source "$(dirname "$0")/lib.sh"
new_work


command -v openbox >/dev/null || fail "openbox is missing; run ./test.sh"

start_xvfb "$work" 1600x900x24
export XDG_CONFIG_HOME=$work/config XDG_DATA_HOME=$work/data XDG_PICTURES_DIR=$work/pictures
openbox >"$work/openbox.log" 2>&1 &
e2e_pids+=($!)
sleep 1

running() { kill -0 "$game_pid" 2>/dev/null; }

# Starts the game and waits for its window and a title with statistics.
start() {
  start_game "$(dirname "$game")" "$work/game.log" "$game" "$@"
  wait_for_window 600 --name '^Cogmire.*FPS:'
  xdotool getwindowname "$window" | grep -q 'FPS:' || fail "no window with frame statistics"
  "$helper" focus "$window" || true
}

# Waits until the window and the back buffer (as the title reports it) have the size.
expect_size() {
  local w=$1 h=$2 geometry title
  for _ in $(seq 150); do
    running || fail "the game exited"
    geometry=$(xdotool getwindowgeometry "$window" | sed -n 's/.*Geometry: //p')
    title=$(xdotool getwindowname "$window")
    [[ $geometry == "${w}x${h}" && $title == *"Width: $w    Height: $h"* ]] && { echo "ok: ${w}x${h}"; return 0; }
    sleep 0.2
  done
  fail "expected ${w}x${h}, window is $geometry, title '$title'"
}

pictures() { { find "$XDG_PICTURES_DIR" -name 'cogmire-*.png' 2>/dev/null || true; } | wc -l; }

# F12, then the new picture must decode to the size.
expect_screenshot() {
  local w=$1 h=$2 before count file size
  before=$(pictures)
  xdotool key --window "$window" F12
  for _ in $(seq 100); do
    count=$(pictures)
    ((count > before)) && break
    sleep 0.1
  done
  ((count > before)) || fail "F12 saved no picture"
  file=$(ls -t "$XDG_PICTURES_DIR"/Cogmire/cogmire-*.png | head -n 1)
  size=$(identify -format '%wx%h' "$file") || fail "$file does not decode"
  [[ $size == "${w}x${h}" ]] || fail "$file is $size, not ${w}x${h}"
  echo "ok: F12 saved $(basename "$file") at $size"
}

stop() {
  "$helper" close "$window" || fail "could not close the window"
  wait_for_exit || fail "the game did not exit on close"
  [[ $game_status -eq 0 ]] || fail "exit status $game_status"
}

start
expect_size 1280 720
expect_screenshot 1280 720
[[ -e $XDG_CONFIG_HOME/cogmire/settings.ini ]] && fail "settings written without a change"
xdotool key --window "$window" F11
expect_size 1600 900
grep -q '^fullscreen = true$' "$XDG_CONFIG_HOME/cogmire/settings.ini" || fail "F11 not saved"
expect_screenshot 1600 900
sleep 0.5
xdotool key --window "$window" F11
expect_size 1280 720
grep -q '^fullscreen = false$' "$XDG_CONFIG_HOME/cogmire/settings.ini" || fail "second F11 not saved"
stop

start --fullscreen
expect_size 1600 900
stop
echo PASS
