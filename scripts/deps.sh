# Shared set-up of play.sh and test.sh (sourced, not run): installs the Debian
# packages the build needs, then configures and builds Release into build/.

COGMIRE_PACKAGES=(
  libsdl2-dev libepoxy-dev libgl-dev libgl1-mesa-dri libegl-mesa0
  libpng-dev libturbojpeg0-dev libinih-dev
  libgtest-dev libbenchmark-dev
  libstb-dev fonts-dejavu-core
  cmake g++ pkg-config
  xvfb xauth xdotool x11-apps imagemagick openbox
  glslang-tools clang libclang-rt-14-dev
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
