#!/usr/bin/env bash
# Installs what is missing, builds, and starts the game from build/game/.
set -euo pipefail
cd "$(dirname "$0")"
source scripts/deps.sh
cogmire_install_dependencies
cogmire_build
cd build/game
exec ./cogmire
