# Shared set-up of play.sh and test.sh (sourced, not run): installs the Debian
# packages the build needs, then configures and builds Release into build/.

COGMIRE_PACKAGES=(
  libsdl2-dev libepoxy-dev libgl-dev libgl1-mesa-dri libegl-mesa0
  libpng-dev libturbojpeg0-dev
  libgtest-dev libbenchmark-dev
  libstb-dev fonts-dejavu-core
  cmake g++ pkg-config
  xvfb xauth xdotool x11-apps imagemagick
  glslang-tools clang libclang-rt-14-dev clang-format
)

# Prints the packages of the list that are not installed, one per line.
cogmire_missing_packages() {
  local package status
  for package in "${COGMIRE_PACKAGES[@]}"; do
    status=$(dpkg-query -W -f='${db:Status-Status}' "$package" 2>/dev/null || true)
    [[ $status == installed ]] || echo "$package"
  done
}

# Installs what is missing when run as root; otherwise prints the command and fails.
cogmire_install_dependencies() {
  local missing
  mapfile -t missing < <(cogmire_missing_packages)
  ((${#missing[@]} == 0)) && return 0

  if ((EUID != 0)); then
    echo "Missing packages: ${missing[*]}" >&2
    echo "Install them as root with:" >&2
    echo "  apt-get update && apt-get install -y --no-install-recommends ${missing[*]}" >&2
    return 1
  fi

  echo "Installing: ${missing[*]}"
  export DEBIAN_FRONTEND=noninteractive
  # A fresh machine has no package lists yet; update only then, or when the
  # lists are too old to name a package.
  if ! compgen -G '/var/lib/apt/lists/*_Packages' >/dev/null; then
    apt-get update
    apt-get install -y --no-install-recommends "${missing[@]}"
  elif ! apt-get install -y --no-install-recommends "${missing[@]}"; then
    apt-get update
    apt-get install -y --no-install-recommends "${missing[@]}"
  fi
}

# Configures and builds the Release tree in build/ (incremental).
cogmire_build() {
  cmake -S . -B build -DCMAKE_BUILD_TYPE=Release
  cmake --build build -j"$(nproc)"
}

# The browser build's packages on top of the desktop ones (whose content
# generator makes the tree the page preloads).
cogmire_web_packages() {
  COGMIRE_PACKAGES+=(emscripten nodejs node-acorn dpkg-dev libfast-float-dev python3 chromium)
  # NOTE: a node from outside Debian brings its own npm and conflicts with Debian's.
  command -v npm >/dev/null || COGMIRE_PACKAGES+=(npm)
}

# Whether a browser build is present (its end-to-end test then runs too).
cogmire_web_present() { [[ -f build-web/page/cogmire.js ]]; }

# The end-to-end test's driver for headless Chromium, from the npm registry.
cogmire_web_test_setup() {
  [[ -d tests/web/node_modules/playwright-core ]] || npm ci --prefix tests/web --no-audit --no-fund
}

# Builds the page into build-web/page (incremental): the desktop build's
# content tree, the libraries for Emscripten, then the game.
cogmire_web_build() {
  cmake -S . -B build -DCMAKE_BUILD_TYPE=Release
  cmake --build build -j"$(nproc)" --target cogmire_content_tree
  scripts/web-deps.sh build-web
  # NOTE: Emscripten's JavaScript optimiser needs Debian's acorn module, which
  # a node from outside Debian does not look for.
  export NODE_PATH=/usr/share/nodejs${NODE_PATH:+:$NODE_PATH}
  emcmake cmake -S . -B build-web -DCMAKE_BUILD_TYPE=Release -DCOGMIRE_WEB_CONTENT="$PWD/build/game"
  cmake --build build-web -j"$(nproc)"
}
