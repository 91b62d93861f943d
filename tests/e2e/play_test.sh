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

need_tools() {
  local missing=()
  for tool in Xvfb xdotool xprop import convert compare; do
    command -v "$tool" >/dev/null || missing+=("$tool")
  done
  [ ${#missing[@]} -eq 0 ] && return 0
  # The project's scripts install these; a test never installs anything.
  echo "missing: ${missing[*]}; run ./test.sh, or: apt-get install -y --no-install-recommends xvfb xdotool x11-utils imagemagick" >&2
  exit 1
}
need_tools

[ -x "$GAME" ] || { echo "no game at $GAME: build first" >&2; exit 1; }

fail() {
  echo "FAIL: $*" >&2
  exit 1
}

XVFB_PID=
GAME_PID=
cleanup() {
  [ -n "$GAME_PID" ] && kill "$GAME_PID" 2>/dev/null || true
  [ -n "$XVFB_PID" ] && kill "$XVFB_PID" 2>/dev/null || true
}
trap cleanup EXIT

# Xvfb picks a free display itself and writes its number to fd 3.
rm -f "$OUT_DIR/display"
Xvfb -displayfd 3 -screen 0 1600x900x24 -nolisten tcp 3>"$OUT_DIR/display" >"$OUT_DIR/xvfb.log" 2>&1 &
XVFB_PID=$!
for _ in $(seq 100); do [ -s "$OUT_DIR/display" ] && break; sleep 0.1; done
[ -s "$OUT_DIR/display" ] || fail "Xvfb did not start (see $OUT_DIR/xvfb.log)"
export DISPLAY=":$(head -n 1 "$OUT_DIR/display")"

(cd / && exec "$GAME") >"$OUT_DIR/game.log" 2>&1 &
GAME_PID=$!

WINDOW=
for _ in $(seq 300); do
  WINDOW=$(xdotool search --onlyvisible --name '^Cogmire' 2>/dev/null | head -n 1 || true)
  [ -n "$WINDOW" ] && break
  kill -0 "$GAME_PID" 2>/dev/null || fail "the game ended during start-up (see $OUT_DIR/game.log)"
  sleep 0.1
done
[ -n "$WINDOW" ] || fail "no window titled Cogmire"
xdotool windowfocus "$WINDOW" 2>/dev/null || true

# The window-manager icon: the 64 px cog from the content tree.
ICON=$(xprop -id "$WINDOW" _NET_WM_ICON 2>&1 || true)
[[ $ICON == *"Icon (64 x 64)"* ]] || fail "the window has no 64 x 64 icon: ${ICON:0:80}"
echo "ok: window icon"

# The window's client origin on the screen.
eval "$(xdotool getwindowgeometry --shell "$WINDOW")"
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

alive() { kill -0 "$GAME_PID" 2>/dev/null || fail "the game ended unexpectedly (see $OUT_DIR/game.log)"; }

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
  xdotool keydown --window "$WINDOW" "$1"
  sleep "$HOLD"
  xdotool keyup --window "$WINDOW" "$1"
  sleep "$HOLD"
}

wait_for_colour "start menu title" 01-start-menu 160 40 50 50 'rgb(245,245,220)'
wait_for_colour "New Game selected" 01-start-menu 260 40 50 100 'rgb(255,192,203)'

press Return
# Full fuel is drawn in dark green at (10, 10).
wait_for_colour "fuel read-out" 02-playing 200 40 10 10 'rgb(0,128,0)'

xdotool keydown --window "$WINDOW" w
sleep 2
xdotool keyup --window "$WINDOW" w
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
xdotool keydown --window "$WINDOW" Return
sleep "$HOLD"
xdotool keyup --window "$WINDOW" Return 2>/dev/null || true

STATUS=
for _ in $(seq 100); do
  if ! kill -0 "$GAME_PID" 2>/dev/null; then
    set +e
    wait "$GAME_PID"
    STATUS=$?
    set -e
    break
  fi
  sleep 0.1
done
[ -n "$STATUS" ] || fail "Quit did not end the game"
GAME_PID=
[ "$STATUS" -eq 0 ] || fail "the game ended with status $STATUS"
echo "ok: Quit ended the game with status 0"
echo "PASS: screenshots in $OUT_DIR"
