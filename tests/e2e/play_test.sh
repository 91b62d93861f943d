#!/usr/bin/env bash
# Plays the real game in a virtual X display, driven by xdotool, started from
# / as a desktop launcher would (the game finds its content itself):
#   the window carries the icon; the start menu appears; Enter starts the game; holding W for two seconds
#   moves the robot (the picture changes) with the fuel read-out at the top
#   left; Escape shows the pause menu; Down, Down, Enter on "Quit" ends the
#   process with status 0.
# Screenshots of the whole screen go to <build>/e2e/ (or <build>/e2e-<name>/).
# Usage: tests/e2e/play_test.sh [build-dir [game binary [name]]]
set -euo pipefail

BUILD_DIR=$(cd "${1:-build}" && pwd)
GAME=${2:-$BUILD_DIR/game/cogmire}
OUT_DIR=$BUILD_DIR/e2e${3:+-$3}
mkdir -p "$OUT_DIR"

source "$(dirname "$0")/lib.sh"
need_tools Xvfb xdotool xprop import convert compare || {
  echo "or: apt-get install -y --no-install-recommends xvfb xdotool x11-utils imagemagick" >&2
  exit 1
}

[ -x "$GAME" ] || { echo "no game at $GAME: build first" >&2; exit 1; }


start_xvfb "$OUT_DIR" 1600x900x24

start_game / "$OUT_DIR/game.log" "$GAME"
wait_for_window 300 --onlyvisible --name '^Cogmire'
xdotool windowfocus "$window" 2>/dev/null || true

# The window-manager icon: the 64 px cog from the content tree.
ICON=$(xprop -id "$window" _NET_WM_ICON 2>&1 || true)
[[ $ICON == *"Icon (64 x 64)"* ]] || fail "the window has no 64 x 64 icon: ${ICON:0:80}"
echo "ok: window icon"

# The window's client origin on the screen.
eval "$(xdotool getwindowgeometry --shell "$window")"
ORIGIN_X=$X
ORIGIN_Y=$Y

shot() {
  import -window root "$OUT_DIR/$1.png"
}

# Fraction of the pixels in the window-relative box w x h + x + y that lie
# within 12 % of the colour.
colour_share() {
  local image=$1 box_w=$2 box_h=$3 box_x=$4 box_y=$5 colour=$6
  convert "$OUT_DIR/$image.png" -crop "${box_w}x${box_h}+$((ORIGIN_X + box_x))+$((ORIGIN_Y + box_y))" +repage \
    -fuzz 12% -fill white -opaque "$colour" -fill black +opaque white -format '%[fx:mean]' info:
}

alive() { kill -0 "$game_pid" 2>/dev/null || fail "the game ended unexpectedly (see $OUT_DIR/game.log)"; }

# Screenshots until the colour shows in the box (software rendering on a busy
# machine can take a second or more per frame).
wait_for_colour() {
  local what=$1 image=$2 share
  for _ in $(seq 60); do
    alive
    shot "$image"
    share=$(colour_share "${@:2}")
    if awk -v s="$share" 'BEGIN { exit !(s > 0.002) }'; then
      echo "ok: $what (share $share)"
      return 0
    fi
    sleep 0.5
  done
  fail "$what: no $7 pixels in $image.png"
}

# One key held across at least one polled frame, then every key released for
# at least one frame, so that the next press is fresh.
HOLD=${COGMIRE_E2E_HOLD:-1.5}
press() {
  xdotool keydown --window "$window" "$1"
  sleep "$HOLD"
  xdotool keyup --window "$window" "$1"
  sleep "$HOLD"
}

wait_for_colour "start menu title" 01-start-menu 160 40 50 50 'rgb(245,245,220)'
wait_for_colour "New Game selected" 01-start-menu 260 40 50 100 'rgb(255,192,203)'

press Return
# Full fuel is drawn in dark green at (10, 10).
wait_for_colour "fuel read-out" 02-playing 200 40 10 10 'rgb(0,128,0)'

xdotool keydown --window "$window" w
sleep 2
xdotool keyup --window "$window" w
sleep "$HOLD"
alive
shot 03-after-driving
CHANGED=$(compare -metric AE -fuzz 5% "$OUT_DIR/02-playing.png" "$OUT_DIR/03-after-driving.png" null: 2>&1 || true)
CHANGED=${CHANGED%% *}
awk -v c="$CHANGED" 'BEGIN { exit !(c > 10000) }' || fail "driving changed only $CHANGED pixels"
echo "ok: driving changed $CHANGED pixels"

press Escape
wait_for_colour "pause menu title" 04-pause-menu 160 40 50 50 'rgb(245,245,220)'
wait_for_colour "Resume selected" 04-pause-menu 260 40 50 100 'rgb(255,192,203)'

press Down
press Down
wait_for_colour "Quit selected" 05-quit-selected 260 40 50 200 'rgb(255,192,203)'
xdotool keydown --window "$window" Return
sleep "$HOLD"
xdotool keyup --window "$window" Return 2>/dev/null || true

wait_for_exit || fail "Quit did not end the game"
[ "$game_status" -eq 0 ] || fail "the game ended with status $game_status"
echo "ok: Quit ended the game with status 0"
echo "PASS: screenshots in $OUT_DIR"
