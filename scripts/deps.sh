# Shared set-up of play.sh and test.sh (sourced, not run): installs the Debian
# packages a step needs, then configures and builds Release into build/.

# Building and running the game and its content generator.
COGMIRE_PLAY_PACKAGES=(
  libsdl2-dev libepoxy-dev libgl-dev libgl1-mesa-dri libegl-mesa0
  libpng-dev libturbojpeg0-dev libinih-dev
  libstb-dev fonts-dejavu-core
  cmake make g++ pkg-config
)

# The tests, benchmarks, sanitizer and fuzz runs, on top of the above.
COGMIRE_TEST_PACKAGES=(
  libgtest-dev libbenchmark-dev
  xvfb xauth xdotool x11-apps x11-utils imagemagick openbox
  desktop-file-utils appstream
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
