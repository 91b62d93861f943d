#!/usr/bin/env bash
# Installs what playing needs, builds the game and its content, and starts it
# (extra arguments go to the game, e.g. ./play.sh --fullscreen).
set -euo pipefail
cd "$(dirname "$0")"
source scripts/deps.sh
cogmire_install_play_dependencies
cogmire_build_game
exec build/game/cogmire "$@"
