#!/usr/bin/env bash
# The real game in a real X window: its title carries the frame statistics and
# keeps changing, losing focus pauses it, and a window-manager close ends it
# with exit status 0. Runs its own Xvfb, so it needs no display.
#   window_test.sh <cogmire binary> <x11 window helper>
set -euo pipefail

game=$1
helper=$2
source "$(dirname "$0")/lib.sh"
new_work


start_xvfb "$work" 1920x1080x24

# The game reads its content relative to its working directory.
start_game "$(dirname "$game")" "$work/game.log" "$game"

running() { kill -0 "$game_pid" 2>/dev/null; }
title() { xdotool getwindowname "$window" 2>/dev/null || true; }

wait_for_window 600 --name '^Cogmire'

stats='^Cogmire    Width: 1280    Height: 720    FPS: [0-9.e+]+    Frame Time: [0-9.e+-]+ \(ms\)       DX [0-9.?]+$'
first=''
for _ in $(seq 600); do
  running || fail "the game exited before showing frame statistics"
  first=$(title)
  [[ $first =~ $stats ]] && break
  sleep 0.1
done
[[ $first =~ $stats ]] || fail "title never showed frame statistics: '$first'"
echo "title: $first"

# How many times the title is set within $1 seconds (same text included).
title_sets() { "$helper" titles "$window" "$1" || fail "could not watch the title"; }

sets=$(title_sets 2.5)
((sets >= 1)) || fail "title not updated within 2.5 s"
[[ $(title) =~ $stats ]] || fail "title lost its form: '$(title)'"
echo "title updated $sets times in 2.5 s"

# Focus in, then away: the loop pauses and the statistics stop. The focus
# change reaches the game a frame or two late, hence the settling time.
"$helper" focus "$window" || fail "could not focus the game window"
sleep 0.5
"$helper" focus root || fail "could not move the focus away"
sleep 1.5
sets=$(title_sets 2.5)
((sets == 0)) || fail "title updated $sets times in 2.5 s without focus"
running || fail "the game exited while paused"
"$helper" focus "$window" || fail "could not give the focus back"
sets=$(title_sets 4)
((sets >= 1)) || fail "title not updated within 4 s of focus returning"
echo "focus loss paused the frames; focus return resumed them"

# A window-manager close: the game must end by itself with status 0.
"$helper" close "$window" || fail "could not send WM_DELETE_WINDOW"
wait_for_exit || fail "the game did not exit within 10 s of the close request"
[[ $game_status -eq 0 ]] || fail "exit status $game_status after close"
echo "closed with exit status 0"
