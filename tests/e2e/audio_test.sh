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

source "$(dirname "$0")/lib.sh"
need_tools Xvfb xdotool import convert || exit 1
[ -x "$GAME_DIR/cogmire" ] || { echo "no game at $GAME_DIR/cogmire: build first" >&2; exit 1; }


start_xvfb "$OUT_DIR" 1600x900x24

# The player's folders point into the output folder: the test writes nothing
# of the user's.
export XDG_DATA_HOME=$OUT_DIR/data XDG_CONFIG_HOME=$OUT_DIR/config
start_game "$GAME_DIR" "$OUT_DIR/game.log" \
  env SDL_AUDIODRIVER=disk SDL_DISKAUDIOFILE="$AUDIO" ./cogmire
wait_for_window 300 --onlyvisible --name '^Cogmire'
xdotool windowfocus "$window" 2>/dev/null || true
eval "$(xdotool getwindowgeometry --shell "$window")"

alive() { kill -0 "$game_pid" 2>/dev/null || fail "the game ended unexpectedly"; }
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
  xdotool keydown --window "$window" "$1"
  sleep 1
  xdotool keyup --window "$window" "$1"
  sleep 1
}

wait_for_colour "start menu" 160 40 50 50 'rgb(245,245,220)'
[ -f "$AUDIO" ] || fail "no audio written to $AUDIO (is SDL's disk driver missing?)"
press Return
wait_for_colour "fuel read-out" 200 40 10 10 'rgb(0,128,0)'

xdotool keydown --window "$window" w
sleep 1
DRIVE_FROM=$(size)
sleep 2
DRIVE_TO=$(size)
xdotool keyup --window "$window" w
xdotool keydown --window "$window" Escape
sleep 0.5
xdotool keyup --window "$window" Escape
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
xdotool key --window "$window" Return
wait_for_exit || fail "Quit did not end the game"
echo "PASS"
