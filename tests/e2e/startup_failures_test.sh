#!/usr/bin/env bash
# Start-up failures end the game with status 1 and say why on stderr: no
# display at all (and no silent fallback to a screenless driver), a video
# driver that cannot start, an OpenGL below 3.3, a missing shader file, sky
# shaders whose stages do not meet and a shader file over 1 MiB. Where a
# display exists the message box must appear, with the reason; it is closed
# the way a window manager would close it, or the game is sent SIGINT.
#   startup_failures_test.sh <game dir> <x11 window helper>
set -euo pipefail

game_dir=$1
helper=$2
source "$(dirname "$0")/lib.sh"
new_work
e2e_log=$work/stderr


# expect_line <pattern> <what>: a line of the game's stderr matches.
expect_line() {
  grep -Eq -- "$1" "$work/stderr" || fail "$2: no stderr line matches '$1'"
}

# run_headless <what> <env assignments...>: the game from /, no display.
run_headless() {
  local what=$1 status=0
  shift
  (cd / && exec env -u DISPLAY -u WAYLAND_DISPLAY -u SDL_VIDEODRIVER "$@" \
    timeout 60 "$game_dir/cogmire") 2>"$work/stderr" >/dev/null || status=$?
  [[ $status -eq 1 ]] || fail "$what: exit status $status, not 1"
}

run_headless "no display"
expect_line '^CreateWindow Failed\.$' "no display"
expect_line 'no display' "no display"
echo "ok: no display ends with status 1 and 'CreateWindow Failed.'"

run_headless "unknown video driver" SDL_VIDEODRIVER=no-such-driver
expect_line '^RegisterClass Failed\.$' "unknown video driver"
expect_line 'SDL cannot start its video subsystem' "unknown video driver"
echo "ok: a video driver that cannot start ends with status 1 and 'RegisterClass Failed.'"

start_xvfb "$work" 1280x800x24

# run_with_box <what> <game binary> <env assignments...>: the game from /
# fails, shows its message box, and ends with status 1 once it is closed (or
# once it gets box_signal, when set). box_args is the command line of the
# process showing the box: the whole text the box shows.
box_signal=''
box_args=''
run_with_box() {
  local what=$1 binary=$2 box='' status=0
  shift 2
  (cd / && exec env "$@" "$binary") 2>"$work/stderr" >/dev/null &
  game_pid=$!
  for _ in $(seq 600); do
    # NOTE: SDL titles the box in a UTF-8 WM_NAME, which xdotool cannot match.
    box=$(xwininfo -root -tree 2>/dev/null | awk '$2 == "\"Error\":" { print $1; exit }' || true)
    [[ -n $box ]] && break
    kill -0 "$game_pid" 2>/dev/null || fail "$what: the game ended without a message box"
    sleep 0.1
  done
  [[ -n $box ]] || fail "$what: no message box appeared"
  box_args=$(ps -o args= --ppid "$game_pid" || true)
  if [[ -n $box_signal ]]; then
    kill "-$box_signal" "$game_pid"
  else
    "$helper" close "$box" || fail "$what: could not close the message box"
  fi
  wait "$game_pid" || status=$?
  game_pid=''
  [[ $status -eq 1 ]] || fail "$what: exit status $status, not 1"
}

run_with_box "OpenGL 3.0" "$game_dir/cogmire" MESA_GL_VERSION_OVERRIDE=3.0
expect_line '^D3D11CreateDevice Failed$' "OpenGL 3.0"
expect_line 'OpenGL 3\.3 core profile is not available.*offers 3\.0' "OpenGL 3.0"
echo "ok: OpenGL 3.0 ends with status 1 and names 3.3 and the version found"

# A copy of the game tree without one shader, started from / so the game
# looks for its content beside the binary. The binary itself is copied: the
# folder it reports is that of the real file behind any link.
mkdir "$work/game"
cp -rs "$game_dir"/. "$work/game/"
rm "$work/game/cogmire" "$work/game/PixelShader_Terrain.cso"
cp "$game_dir/cogmire" "$work/game/cogmire"
run_with_box "missing shader" "$work/game/cogmire"
expect_line '^Shader "PixelShader_Terrain\.cso" cannot be loaded\.$' "missing shader"
grep -Fq "no readable file PixelShader_Terrain.cso in $work/game" "$work/stderr" ||
  fail "missing shader: the report does not name $work/game"
[[ $box_args == *"no readable file PixelShader_Terrain.cso in $work/game"* ]] ||
  fail "missing shader: the box does not show the reason: $box_args"
echo "ok: a missing shader ends with status 1 and names the file and its folder, in the box too"

# Sky shaders whose stages do not meet linked and crashed in the first frame.
cp "$game_dir/PixelShader_Terrain.cso" "$work/game/"
rm "$work/game/PixelShader_Skybox.cso"
sed 's/vDirection/vSkyDirection/g' "$game_dir/PixelShader_Skybox.cso" >"$work/game/PixelShader_Skybox.cso"
run_with_box "sky shaders that do not meet" "$work/game/cogmire"
expect_line '^Shaders "VertexShader_Skybox\.cso" and "PixelShader_Skybox\.cso" do not fit together\.$' \
  "sky shaders that do not meet"
expect_line '"PixelShader_Skybox\.cso" reads vSkyDirection \(vec3\), which "VertexShader_Skybox\.cso" does not write' \
  "sky shaders that do not meet"
echo "ok: shaders whose stages do not meet end start-up with status 1, naming both files and the variable"

box_signal=INT
run_with_box "SIGINT to the box" "$work/game/cogmire"
box_signal=''
echo "ok: SIGINT ends the game showing its box with status 1"

# A valid shader padded past 1 MiB took up to 1.2 GiB and 10 s in the driver.
rm "$work/game/PixelShader_Skybox.cso"
{ cat "$game_dir/PixelShader_Skybox.cso"; head -c 1048576 /dev/zero | tr '\0' ' '; } \
  >"$work/game/PixelShader_Skybox.cso"
run_with_box "a shader over 1 MiB" "$work/game/cogmire"
expect_line 'PixelShader_Skybox\.cso in .*: [0-9]+ bytes, more than the 1048576 it may have' \
  "a shader over 1 MiB"
echo "ok: a shader file over 1 MiB is refused with its size"
