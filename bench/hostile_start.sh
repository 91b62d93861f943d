#!/usr/bin/env bash
# Start-up under hostile content, old build beside new: for each case, a copy
# of each build's game folder gets one hostile file (bench/hostile_content),
# the game starts under its own Xvfb and /usr/bin/time -v, and the script
# waits for the window title to show frame statistics (the first second of
# frames is done), or for the message box of a fatal load error (the time
# given is when its message reached stderr). Prints, per case and build: seconds to that title (or how
# the run ended), peak resident memory, and the exit status or signal once
# the window is closed.
#
#   bench/hostile_start.sh [-t seconds] [-m MiB] [case...]
#
# OLD_GAME (the previous build's game folder, required) and NEW_GAME (default
# build/game) are the game folders; HOSTILE_CONTENT is the case maker (build/bench/...).
# -t gives up waiting after that many seconds (default 60); -m caps each
# game's address space (default 4096 MiB) so an old build's memory bomb
# ends in its own allocation failure instead of taking the machine's memory.
set -euo pipefail
cd "$(dirname "$0")/.."

limit_s=60
limit_mb=4096
while getopts "t:m:" option; do
  case $option in
    t) limit_s=$OPTARG ;;
    m) limit_mb=$OPTARG ;;
    *) exit 2 ;;
  esac
done
shift $((OPTIND - 1))

old_game=${OLD_GAME:?OLD_GAME must name the previous build's game folder}
new_game=${NEW_GAME:-$PWD/build/game}
maker=${HOSTILE_CONTENT:-$PWD/build/bench/hostile_content}
closer=${X11_WINDOW:-$PWD/build/tests/e2e/e2e_x11_window}
source tests/e2e/lib.sh
need_tools Xvfb xdotool /usr/bin/time prlimit "$maker" "$closer" || exit 1
if (($# == 0)); then
  mapfile -t cases < <("$maker" | awk '{print $1}')
else
  cases=("$@")
fi

new_work
e2e_game_signal=KILL
start_xvfb "$work" 1920x1080x24

# run <label> <game folder>: one start-up, one line of figures.
run() {
  local label=$1 folder=$2 start now outcome='no frame' window='' said='' elapsed=''
  start=$(date +%s%N)
  # time's child is the game; its pid is the one to end when waiting gives up.
  start_game "$folder" "$work/log" prlimit --as=$((limit_mb << 20)) /usr/bin/time -v -o "$work/time" ./cogmire
  while :; do
    if ! kill -0 "$game_pid" 2>/dev/null; then outcome=exited; break; fi
    window=$(xdotool search --name '^Cogmire .*FPS' 2>/dev/null | head -n 1 || true)
    if [[ -n $window ]]; then outcome=frame; break; fi
    # A fatal load error prints its message, then waits in a message box:
    # output and still no frame five seconds later is taken for that.
    if [[ -z $said && -s $work/log ]]; then said=$(date +%s%N); fi
    if [[ -n $said ]] && (($(date +%s%N) - said > 5000000000)); then
      outcome='message box'
      elapsed=$(((said - start) / 1000000))
      break
    fi
    now=$(date +%s%N)
    if (((now - start) / 1000000000 >= limit_s)); then break; fi
    sleep 0.05
  done
  [[ -n $elapsed ]] || elapsed=$((($(date +%s%N) - start) / 1000000))
  if [[ $outcome == frame ]]; then
    "$closer" close "$window" || true
  elif [[ $outcome == 'message box' ]]; then
    "$closer" close all || true
  fi
  if ! wait_for_exit; then
    outcome="$outcome, killed after ${limit_s} s"
    # time's one child is the game this run started
    local child
    child=$(cat "/proc/$game_pid/task/$game_pid/children" 2>/dev/null || true)
    [[ -n $child ]] && kill -KILL $child 2>/dev/null || true
    wait "$game_pid" 2>/dev/null || true
    game_pid=''
  fi
  local rss ended
  rss=$(awk -F: '/Maximum resident/ {printf "%.0f", $2 / 1024}' "$work/time" 2>/dev/null)
  ended=$(grep -hoE 'Exit status: [0-9]+|Command terminated by signal [0-9]+' "$work/time" 2>/dev/null | head -n 1)
  printf '%-22s %-4s %-26s %7.1f s %7s MB   %s\n' "$case" "$label" "$outcome" \
    "$(echo "$elapsed / 1000" | bc -l)" "${rss:-?}" "${ended:-?}"
  grep -vE '^\s*$' "$work/log" | grep -vE 'Command (exited|terminated)' | tail -n 1 | cut -c1-150 | sed 's/^/    | /' || true
}

printf '%-22s %-4s %-26s %9s %10s   %s\n' case build outcome seconds 'peak RSS' 'end'
for case in "${cases[@]}"; do
  for build in old new; do
    src=$old_game
    [[ $build == new ]] && src=$new_game
    copy=$work/game-$build
    rm -rf "$copy"
    cp -r "$src" "$copy"
    "$maker" "$copy" "$case"
    run "$build" "$copy"
    rm -rf "$copy"
  done
done
