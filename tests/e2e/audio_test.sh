#!/usr/bin/env bash
# The game's sound, heard through SDL's disk audio driver (the stream goes to
# a file at about real-time pace): New Game, W held for three seconds, then
# Escape. The stretch written while driving must carry sound (the engine);
# the stretch written once the pause menu shows must be silent.
#   audio_test.sh <build-dir> <audio_level helper>
set -euo pipefail

BUILD_DIR=$(cd "${1:-build}" && pwd)
LEVEL=$2
GAME_DIR=$BUILD_DIR/game
OUT_DIR=$BUILD_DIR/e2e-audio
rm -rf "$OUT_DIR"
mkdir -p "$OUT_DIR"
AUDIO=$OUT_DIR/audio.raw

for tool in Xvfb xdotool import convert; do
  command -v "$tool" >/dev/null || { echo "missing: $tool; run ./test.sh" >&2; exit 1; }
done
[ -x "$GAME_DIR/cogmire" ] || { echo "no game at $GAME_DIR/cogmire: build first" >&2; exit 1; }

fail() {
  echo "FAIL: $*" >&2
  tail -n 20 "$OUT_DIR/game.log" >&2 || true
  exit 1
}

XVFB_PID=
GAME_PID=
cleanup() {
  [ -n "$GAME_PID" ] && kill "$GAME_PID" 2>/dev/null || true
  [ -n "$XVFB_PID" ] && kill "$XVFB_PID" 2>/dev/null || true
}
trap cleanup EXIT

Xvfb -displayfd 3 -screen 0 1600x900x24 -nolisten tcp 3>"$OUT_DIR/display" >"$OUT_DIR/xvfb.log" 2>&1 &
XVFB_PID=$!
for _ in $(seq 100); do [ -s "$OUT_DIR/display" ] && break; sleep 0.1; done
[ -s "$OUT_DIR/display" ] || fail "Xvfb did not start"
export DISPLAY=":$(head -n 1 "$OUT_DIR/display")"

# The player's folders point into the output folder: the test writes nothing
# of the user's.
export XDG_DATA_HOME=$OUT_DIR/data XDG_CONFIG_HOME=$OUT_DIR/config
(cd "$GAME_DIR" && SDL_AUDIODRIVER=disk SDL_DISKAUDIOFILE="$AUDIO" exec ./cogmire) \
  >"$OUT_DIR/game.log" 2>&1 &
GAME_PID=$!

WINDOW=
for _ in $(seq 300); do
  WINDOW=$(xdotool search --onlyvisible --name '^Cogmire' 2>/dev/null | head -n 1 || true)
  [ -n "$WINDOW" ] && break
  kill -0 "$GAME_PID" 2>/dev/null || fail "the game ended during start-up"
  sleep 0.1
done
[ -n "$WINDOW" ] || fail "no window titled Cogmire"
xdotool windowfocus "$WINDOW" 2>/dev/null || true
eval "$(xdotool getwindowgeometry --shell "$WINDOW")"

alive() { kill -0 "$GAME_PID" 2>/dev/null || fail "the game ended unexpectedly"; }
size() { stat -c %s "$AUDIO"; }
# Waits until the colour covers part of the window-relative box w x h + x + y.
wait_for_colour() {
  local what=$1 w=$2 h=$3 x=$4 y=$5 colour=$6 share
  for _ in $(seq 60); do
    alive
    import -window root "$OUT_DIR/shot.png"
    share=$(convert "$OUT_DIR/shot.png" -crop "${w}x${h}+$((X + x))+$((Y + y))" +repage \
      -fuzz 12% -fill white -opaque "$colour" -fill black +opaque white -format '%[fx:mean]' info:)
    awk -v s="$share" 'BEGIN { exit !(s > 0.002) }' && { echo "ok: $what"; return 0; }
    sleep 0.5
  done
  fail "$what did not show"
}
press() {
  xdotool keydown --window "$WINDOW" "$1"
  sleep 1
  xdotool keyup --window "$WINDOW" "$1"
  sleep 1
}

wait_for_colour "start menu" 160 40 50 50 'rgb(245,245,220)'
[ -f "$AUDIO" ] || fail "no audio written to $AUDIO (is SDL's disk driver missing?)"
press Return
wait_for_colour "fuel read-out" 200 40 10 10 'rgb(0,128,0)'

xdotool keydown --window "$WINDOW" w
sleep 1
DRIVE_FROM=$(size)
sleep 2
DRIVE_TO=$(size)
xdotool keyup --window "$WINDOW" w
xdotool keydown --window "$WINDOW" Escape
sleep 0.5
xdotool keyup --window "$WINDOW" Escape
wait_for_colour "pause menu" 160 40 50 50 'rgb(245,245,220)'
sleep 0.5  # what was mixed before the menu showed
PAUSE_FROM=$(size)
sleep 2
PAUSE_TO=$(size)
alive

read -r DRIVE_RMS DRIVE_PEAK < <("$LEVEL" "$AUDIO" "$DRIVE_FROM" "$DRIVE_TO")
read -r PAUSE_RMS PAUSE_PEAK < <("$LEVEL" "$AUDIO" "$PAUSE_FROM" "$PAUSE_TO")
echo "driving: rms $DRIVE_RMS peak $DRIVE_PEAK over bytes $DRIVE_FROM..$DRIVE_TO"
echo "paused:  rms $PAUSE_RMS peak $PAUSE_PEAK over bytes $PAUSE_FROM..$PAUSE_TO"
awk -v r="$DRIVE_RMS" 'BEGIN { exit !(r > 0.01) }' || fail "silent while driving"
awk -v p="$PAUSE_PEAK" 'BEGIN { exit !(p == 0) }' || fail "sound while the pause menu shows"

press Down
press Down
xdotool key --window "$WINDOW" Return
for _ in $(seq 100); do kill -0 "$GAME_PID" 2>/dev/null || break; sleep 0.1; done
kill -0 "$GAME_PID" 2>/dev/null && fail "Quit did not end the game"
GAME_PID=
echo "PASS"
