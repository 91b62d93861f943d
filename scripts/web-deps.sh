#!/usr/bin/env bash
# Builds the C libraries the browser build links (SDL2, zlib, libpng,
# libjpeg-turbo) with Emscripten from Debian's own source packages, into
# build-web/deps/prefix. Emscripten's ports would download their sources at
# build time; Debian's sources are the same ones the desktop build links.
# Usage: scripts/web-deps.sh <build-web folder>. Rebuilds nothing already built.
set -euo pipefail

web=$(realpath -m "$1")
deps=$web/deps
prefix=$deps/prefix
[[ -f $prefix/.complete ]] && exit 0
mkdir -p "$deps/src" "$deps/apt/lists/partial" "$deps/apt/cache/archives/partial"

# NOTE: apt-get source needs deb-src lines; a private list and cache keep the
# machine's own apt configuration and locks untouched.
echo "deb-src http://deb.debian.org/debian bookworm main" >"$deps/apt/sources.list"
apt_options=(
  -o "Dir::Etc::SourceList=$deps/apt/sources.list" -o Dir::Etc::SourceParts=/dev/null
  -o "Dir::State::Lists=$deps/apt/lists" -o "Dir::Cache=$deps/apt/cache"
)
# The package names whose source trees land in deps/src as <name>-<version>.
sources=(libsdl2 zlib libpng1.6 libjpeg-turbo)
source_tree() { compgen -G "$deps/src/$1-[0-9]*/" | head -n1; }

missing=()
for package in "${sources[@]}"; do [[ -n $(source_tree "$package") ]] || missing+=("$package"); done
if ((${#missing[@]})); then
  apt-get "${apt_options[@]}" update
  (cd "$deps/src" && apt-get "${apt_options[@]}" source "${missing[@]}")
fi

# NOTE: Emscripten's JavaScript optimiser needs Debian's acorn module, which a
# node from outside Debian does not look for.
export NODE_PATH=/usr/share/nodejs${NODE_PATH:+:$NODE_PATH}
jobs=${COGMIRE_JOBS:-$(nproc)}
# build <name> <library> <source dir> <cmake options...>: a static Release
# build installed into prefix, unless the library is there already.
build() {
  local name=$1 library=$2 src=$3
  shift 3
  [[ -f $prefix/lib/$library ]] && return 0
  emcmake cmake -S "$src" -B "$deps/build/$name" -DCMAKE_BUILD_TYPE=Release \
    -DCMAKE_INSTALL_PREFIX="$prefix" -DCMAKE_PREFIX_PATH="$prefix" \
    -DCMAKE_FIND_ROOT_PATH="$prefix" "$@" >"$deps/build-$name.log"
  cmake --build "$deps/build/$name" -j"$jobs" >>"$deps/build-$name.log"
  cmake --install "$deps/build/$name" >>"$deps/build-$name.log"
}

# NOTE: Debian's zlib source lacks the Windows resource file its CMake build
# lists, and that build renames zconf.h inside the source tree; the library is
# small enough to compile directly.
build_zlib() {
  local src out=$deps/build/zlib
  [[ -f $prefix/lib/libz.a ]] && return 0
  src=$(source_tree zlib)
  mkdir -p "$out" "$prefix/include" "$prefix/lib"
  local objects=()
  for name in adler32 compress crc32 deflate gzclose gzlib gzread gzwrite infback inffast inflate \
    inftrees trees uncompr zutil; do
    emcc -O2 -DHAVE_UNISTD_H -DHAVE_STDARG_H -c "$src/$name.c" -o "$out/$name.o"
    objects+=("$out/$name.o")
  done
  emar rcs "$prefix/lib/libz.a" "${objects[@]}"
  cp "$src/zlib.h" "$src/zconf.h" "$prefix/include/"
}
build_zlib
build libpng libpng16.a "$(source_tree libpng1.6)" -DPNG_SHARED=OFF -DPNG_STATIC=ON -DPNG_TESTS=OFF \
  -DPNG_EXECUTABLES=OFF -DPNG_HARDWARE_OPTIMIZATIONS=OFF \
  -DZLIB_LIBRARY="$prefix/lib/libz.a" -DZLIB_INCLUDE_DIR="$prefix/include"
build libjpeg-turbo libturbojpeg.a "$(source_tree libjpeg-turbo)" -DENABLE_SHARED=OFF -DENABLE_STATIC=ON \
  -DWITH_SIMD=OFF -DWITH_TURBOJPEG=ON -DWITH_JAVA=OFF -DCMAKE_INSTALL_LIBDIR="$prefix/lib" \
  -DHAVE_SIZE_T=TRUE -DSIZE_T=4 -DHAVE_UNSIGNED_LONG=TRUE -DUNSIGNED_LONG=4  # NOTE: its size probe misreads wasm32
build sdl2 libSDL2.a "$(source_tree libsdl2)" -DSDL_SHARED=OFF -DSDL_STATIC=ON -DSDL_TEST=OFF
touch "$prefix/.complete"
