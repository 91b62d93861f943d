#!/usr/bin/env bash
# A start-up failure's box ends with its game: SIGTERM to a game showing the
# box (here: sky shaders whose stages do not meet) ends the game with status
# 1 and takes the box and every process of it along. The box once ignored
# SIGTERM for as long as it was up, and killing the game left it behind.
# Prints the time from the signal to the game's end.
#   failure_box_signal_test.sh <game dir>
set -euo pipefail

game_dir=$1
source "$(dirname "$0")/lib.sh"
need_tools Xvfb xwininfo ps || exit 1
new_work
e2e_log=$work/stderr

# box_window: the id of the top-level window titled "Error", or nothing.
# NOTE: SDL titles the box in a UTF-8 WM_NAME, which xdotool cannot match.
box_window() {
  xwininfo -root -tree 2>/dev/null | awk '$2 == "\"Error\":" { print $1; exit }' || true
}

# descendants <pid>: every process below it, one a line.
descendants() {
  local child
  for child in $(ps -o pid= --ppid "$1" || true); do
    echo "$child"
    descendants "$child"
  done
}

# running <pid>: true while the process exists and is not a zombie.
running() {
  local state
  state=$(ps -o stat= -p "$1" 2>/dev/null || true)
  [[ -n $state && $state != Z* ]]
}

start_xvfb "$work" 1024x768x24

mkdir "$work/game"
cp -rs "$game_dir"/. "$work/game/"
rm "$work/game/cogmire" "$work/game/PixelShader_Skybox.cso"
cp "$game_dir/cogmire" "$work/game/cogmire"
sed 's/vDirection/vSkyDirection/g' "$game_dir/PixelShader_Skybox.cso" >"$work/game/PixelShader_Skybox.cso"

(cd / && exec "$work/game/cogmire") 2>"$work/stderr" >/dev/null &
game_pid=$!
box=''
for _ in $(seq 100); do
  box=$(box_window)
  [[ -n $box ]] && break
  kill -0 "$game_pid" 2>/dev/null || fail "the game ended without a message box"
  sleep 0.05
done
[[ -n $box ]] || fail "no message box appeared"
mapfile -t helpers < <(descendants "$game_pid")
((${#helpers[@]} > 0)) || fail "the box has no process of its own"

start=$(date +%s%N)
kill -TERM "$game_pid"
status=0
wait "$game_pid" || status=$?
game_pid=''
ended=$(date +%s%N)
[[ $status -eq 1 ]] || fail "exit status $status after SIGTERM, not 1"
for pid in "${helpers[@]}"; do
  for _ in $(seq 20); do
    running "$pid" || break
    sleep 0.05
  done
  running "$pid" && fail "process $pid of the box still runs: $(ps -o args= -p "$pid")"
done
for _ in $(seq 20); do
  [[ -z $(box_window) ]] && break
  sleep 0.05
done
[[ -z $(box_window) ]] || fail "the message box is still shown"
grep -Fq '"PixelShader_Skybox.cso" reads vSkyDirection' "$work/stderr" ||
  fail "stderr does not name the file and the variable"
echo "ok: SIGTERM ended the game (status 1), its box and ${#helpers[@]} box processes in $(((ended - start) / 1000000)) ms"
