# Shared set-up of play.sh, test.sh and web.sh (sourced, not run): installs the Debian
# packages a step needs, then configures and builds Release into build/.

# Building and running the game and its content generator.
COGMIRE_PLAY_PACKAGES=(
  libsdl2-dev libepoxy-dev libgl-dev libgl1-mesa-dri libegl-mesa0
  libpng-dev libturbojpeg0-dev
  libstb-dev fonts-dejavu-core
  cmake make g++ pkg-config
)

# The tests, benchmarks, sanitizer and fuzz runs, on top of the above.
COGMIRE_TEST_PACKAGES=(
  libgtest-dev libbenchmark-dev
  xvfb xauth xdotool x11-apps x11-utils imagemagick openbox
  desktop-file-utils appstream lintian dpkg-dev man-db
  glslang-tools clang libclang-rt-14-dev clang-format
)

# Prints the packages among the arguments that are not installed, one per line.
cogmire_missing_packages() {
  local package status
  for package in "$@"; do
    status=$(dpkg-query -W -f='${db:Status-Status}' "$package" 2>/dev/null || true)
    [[ $status == installed ]] || echo "$package"
  done
}

# Installs what is missing of the packages given when run as root; otherwise
# prints the command and fails.
cogmire_install_packages() {
  local missing
  mapfile -t missing < <(cogmire_missing_packages "$@")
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

cogmire_install_play_dependencies() { cogmire_install_packages "${COGMIRE_PLAY_PACKAGES[@]}"; }
cogmire_install_dependencies() {
  cogmire_install_packages "${COGMIRE_PLAY_PACKAGES[@]}" "${COGMIRE_TEST_PACKAGES[@]}"
}

# Builds only the game and its content in build/. A first configure leaves
# the tests and benchmarks out, so their packages are not needed; a tree that
# test.sh configured keeps them, and only the game's targets are rebuilt.
cogmire_build_game() {
  if [[ ! -f build/CMakeCache.txt ]]; then
    cmake -S . -B build -DCMAKE_BUILD_TYPE=Release -DCOGMIRE_TESTS=OFF -DCOGMIRE_BENCH=OFF
  fi
  cmake --build build -j"$(nproc)" --target cogmire cogmire_content_tree
}

# Configures and builds the whole Release tree in build/ (incremental), with
# warnings as errors.
cogmire_build() {
  cmake -S . -B build -DCMAKE_BUILD_TYPE=Release -DCOGMIRE_TESTS=ON -DCOGMIRE_BENCH=ON -DCOGMIRE_WERROR=ON
  cmake --build build -j"$(nproc)"
}

# The browser build's packages, on top of the play ones (the desktop content
# generator makes the tree the page preloads).
COGMIRE_WEB_PACKAGES=(emscripten nodejs node-acorn dpkg-dev libfast-float-dev python3 chromium)
# NOTE: a node from outside Debian brings its own npm and conflicts with Debian's.
command -v npm >/dev/null || COGMIRE_WEB_PACKAGES+=(npm)

cogmire_install_web_dependencies() {
  cogmire_install_packages "${COGMIRE_PLAY_PACKAGES[@]}" "${COGMIRE_WEB_PACKAGES[@]}"
}

# Whether a browser build is present (its end-to-end test then runs too).
cogmire_web_present() { [[ -f build-web/page/cogmire.js ]]; }

# The end-to-end test's driver for headless Chromium, from the npm registry.
cogmire_web_test_setup() {
  [[ -d tests/web/node_modules/playwright-core ]] || npm ci --prefix tests/web --no-audit --no-fund
}

# Builds the page into build-web/page (incremental): the desktop build's
# content tree, the libraries for Emscripten (cached outside the clone, see
# scripts/libraries.sh), then the game. Arguments go to the page's configure
# (test.sh: -DCOGMIRE_WERROR=ON).
cogmire_web_build() {
  local libraries
  if [[ ! -f build/CMakeCache.txt ]]; then
    cmake -S . -B build -DCMAKE_BUILD_TYPE=Release -DCOGMIRE_TESTS=OFF -DCOGMIRE_BENCH=OFF
  fi
  cmake --build build -j"$(nproc)" --target cogmire_content_tree
  libraries=$(scripts/libraries.sh emscripten sdl2 zlib png jpeg)
  # NOTE: Emscripten's JavaScript optimiser needs Debian's acorn module, which
  # a node from outside Debian does not look for.
  export NODE_PATH=/usr/share/nodejs${NODE_PATH:+:$NODE_PATH}
  emcmake cmake -S . -B build-web -DCMAKE_BUILD_TYPE=Release -DCOGMIRE_WEB_CONTENT="$PWD/build/game" \
    -DCOGMIRE_WEB_DEPS="$libraries" "$@"
  cmake --build build-web -j"$(nproc)"
}
