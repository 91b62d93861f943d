#!/usr/bin/env bash
# Installs what is missing, builds the browser version into build-web/ and
# serves it on http://127.0.0.1:$PORT/ (default 8080) until stopped.
set -euo pipefail
cd "$(dirname "$0")"
source scripts/deps.sh
cogmire_install_web_dependencies
cogmire_web_build
port=${PORT:-8080}
echo "Cogmire: http://127.0.0.1:$port/ (Ctrl-C stops the server)"
exec python3 -m http.server --bind 127.0.0.1 --directory build-web/page "$port"
