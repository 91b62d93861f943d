# shellcheck shell=bash
# Shared pieces of the scripts that run the real game under their own Xvfb:
# tool checks, the display, the game's start, its window and its end. Sourced
# after `set -euo pipefail`.

game_pid=''
game_status=''
window=''
e2e_pids=()            # helpers (Xvfb, a window manager), ended after the game
e2e_work=''            # a scratch folder, removed at exit when set
e2e_keep=''            # set by a failing check: the scratch folder stays
e2e_log=''             # the game's output, shown when a check fails
e2e_xvfb_log=''        # the display server's, shown with it
e2e_game_signal=TERM   # how a game still running at exit is ended

e2e_cleanup() {
  if [[ -n $game_pid ]]; then kill "-$e2e_game_signal" "$game_pid" 2>/dev/null || true; fi
  local i
  for ((i = ${#e2e_pids[@]} - 1; i >= 0; i--)); do kill "${e2e_pids[i]}" 2>/dev/null || true; done
  if [[ -n $e2e_work && -z $e2e_keep ]]; then rm -rf "$e2e_work"; fi
}
trap e2e_cleanup EXIT

# new_work: work names a fresh scratch folder under TMPDIR, removed at exit
# unless a check failed.
new_work() {
  work=$(mktemp -d -t cogmire-e2e-XXXXXX)
  e2e_work=$work
}

fail() {
  echo "FAIL: $*" >&2
  if [[ -n $e2e_work ]]; then
    e2e_keep=1
    echo "kept the scratch folder $e2e_work" >&2
  fi
  if [[ -n $e2e_log && -s $e2e_log ]]; then
    echo "--- $e2e_log ---" >&2
    tail -n 40 "$e2e_log" >&2
  fi
  if [[ -n $e2e_xvfb_log && -s $e2e_xvfb_log ]]; then
    echo "--- $e2e_xvfb_log ---" >&2
    tail -n 20 "$e2e_xvfb_log" >&2
  fi
  exit 1
}

# need_tools <tool...>: names every missing one and returns 1. A test never
# installs anything; the project's scripts do.
need_tools() {
  local missing=() tool
  for tool; do command -v "$tool" >/dev/null || missing+=("$tool"); done
  ((${#missing[@]} == 0)) && return 0
  echo "missing: ${missing[*]}; run ./test.sh" >&2
  return 1
}

# start_xvfb <folder> <screen WxHxD>: Xvfb picks a free display itself and
# writes its number to fd 3; DISPLAY names it once a client can connect.
# NOTE: a game that cannot connect falls back to running without a screen and
# ends at once, which reads as a failed start-up; so the display is first
# checked the way a client sees it.
start_xvfb() {
  local folder=$1 screen=$2
  rm -f "$folder/display"
  e2e_xvfb_log=$folder/xvfb.log
  Xvfb -displayfd 3 -screen 0 "$screen" -nolisten tcp 3>"$folder/display" >"$e2e_xvfb_log" 2>&1 &
  e2e_pids+=($!)
  for _ in $(seq 100); do
    [[ -s $folder/display ]] && break
    sleep 0.1
  done
  [[ -s $folder/display ]] || fail "Xvfb did not start"
  export DISPLAY=":$(head -n 1 "$folder/display")"
  for _ in $(seq 50); do
    xdotool getdisplaygeometry >/dev/null 2>&1 && return 0
    sleep 0.1
  done
  fail "no client can connect to display $DISPLAY"
}

# start_game <folder> <log> <command...>: the command run from the folder in
# the background, all its output in the log.
start_game() {
  local folder=$1 log=$2
  shift 2
  e2e_log=$log
  (cd "$folder" && exec "$@") >"$log" 2>&1 &
  game_pid=$!
}

# wait_for_window <tries> <xdotool search arguments...>: sets window to the
# first match, polled every 0.1 s while the game runs (start-up builds the
# whole world on a software renderer).
wait_for_window() {
  local tries=$1
  shift
  window=''
  for _ in $(seq "$tries"); do
    window=$(xdotool search "$@" 2>/dev/null | head -n 1 || true)
    [[ -n $window ]] && return 0
    kill -0 "$game_pid" 2>/dev/null || fail "the game ended during start-up"
    sleep 0.1
  done
  fail "no window titled Cogmire appeared"
}

# wait_for_exit: up to 10 s for the game to end. Once it has, game_status is
# its exit status and game_pid is cleared; returns 1 while it still runs.
wait_for_exit() {
  for _ in $(seq 100); do
    kill -0 "$game_pid" 2>/dev/null || break
    sleep 0.1
  done
  if kill -0 "$game_pid" 2>/dev/null; then return 1; fi
  game_status=0
  wait "$game_pid" || game_status=$?
  game_pid=''
}
