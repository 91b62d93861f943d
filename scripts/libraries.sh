#!/usr/bin/env bash
# The C libraries a build for another toolchain links (the page's Emscripten;
# a cross compiler beside it), built from the same Debian source packages as
# the installed -dev packages the desktop build links.
#
# Run:    scripts/libraries.sh TOOLCHAIN LIBRARY...   e.g. emscripten sdl2 zlib png jpeg
#         builds what the cache lacks and prints the prefix (include/, lib/).
# Source: source scripts/libraries.sh, then
#         cogmire_library_source png              the unpacked source tree
#         cogmire_library_png TOOLCHAIN PREFIX    one library into a prefix
#
# A toolchain NAME is the functions cogmire_toolchain_NAME_id (prints what
# identifies its compiler), _cmake (a cmake configure), _cc and _ar, and
# optionally _options LIBRARY (extra cmake options, one per line). A library
# is an entry in COGMIRE_LIBRARY_PACKAGE (the -dev package whose source
# version it takes) and a function cogmire_library_NAME TOOLCHAIN PREFIX.
#
# The sources come through deb-src entries derived from the machine's own deb
# entries, as the installed version (apt-get source name=version) or, when the
# archive no longer has it, the candidate, with a warning. Sources and
# prefixes live in ${XDG_CACHE_HOME:-$HOME/.cache}/cogmire, each prefix keyed
# by the installed source versions, the toolchain and the recipes, so another
# clone on the same machine builds none of them again.
# Environment: COGMIRE_JOBS (default: nproc) parallel compile jobs.

COGMIRE_CACHE=${XDG_CACHE_HOME:-$HOME/.cache}/cogmire
declare -gA COGMIRE_LIBRARY_PACKAGE=(
  [zlib]=zlib1g-dev [png]=libpng-dev [jpeg]=libturbojpeg0-dev [sdl2]=libsdl2-dev [epoxy]=libepoxy-dev
)
# The build order: a library comes after those it links.
COGMIRE_LIBRARY_ORDER=(zlib png jpeg epoxy sdl2)

# Emscripten (Debian's emscripten package).
cogmire_toolchain_emscripten_id() { emcc -v 2>&1 | head -n2; }
cogmire_toolchain_emscripten_cmake() { emcmake cmake "$@"; }
cogmire_toolchain_emscripten_cc() { emcc "$@"; }
cogmire_toolchain_emscripten_ar() { emar "$@"; }
cogmire_toolchain_emscripten_options() {
  # NOTE: libjpeg-turbo's size probe misreads wasm32.
  [[ $1 == jpeg ]] && printf '%s\n' -DHAVE_SIZE_T=TRUE -DSIZE_T=4 -DHAVE_UNSIGNED_LONG=TRUE -DUNSIGNED_LONG=4
  return 0
}

cogmire_toolchain() {
  local toolchain=$1 what=$2
  shift 2
  "cogmire_toolchain_${toolchain}_$what" "$@"
}

# The private apt configuration: deb-src twins of the machine's deb entries,
# its own lists and download cache; the machine's own configuration, lists and
# locks stay untouched.
cogmire_apt_folder() { echo "$COGMIRE_CACHE/apt"; }
cogmire_apt_options=()
cogmire_apt_setup() {
  local apt list parts
  apt=$(cogmire_apt_folder)
  mkdir -p "$apt/sources.list.d" "$apt/lists/partial" "$apt/cache/archives/partial"
  eval "$(apt-config shell list Dir::Etc::sourcelist/f parts Dir::Etc::sourceparts/d)"
  cogmire_deb_src_lines "$list" "${parts%/}"/*.list >"$apt/sources.list"
  cogmire_deb_src_stanzas "${parts%/}"/*.sources >"$apt/sources.list.d/derived.sources"
  # NOTE: as root apt downloads as the _apt user, which cannot write into a
  # home folder's cache.
  cogmire_apt_options=(
    -o "Dir::Etc::SourceList=$apt/sources.list" -o "Dir::Etc::SourceParts=$apt/sources.list.d"
    -o "Dir::State::Lists=$apt/lists" -o "Dir::Cache=$apt/cache" -o APT::Sandbox::User=root
  )
}

# One-line entries: each "deb [options] uri suite components" as deb-src.
cogmire_deb_src_lines() {
  local file
  for file in "$@"; do
    [[ -f $file ]] && sed -n 's/^[[:space:]]*deb[[:space:]]/deb-src /p' "$file"
  done
  return 0
}

# deb822 stanzas: each enabled one whose Types has deb, with Types: deb-src
# (comments dropped, continuation lines such as an inline key kept).
cogmire_deb_src_stanzas() {
  local file
  for file in "$@"; do
    [[ -f $file ]] || continue
    awk 'BEGIN { RS = ""; FS = "\n" }
      {
        out = ""; deb = 0; enabled = 1
        for (i = 1; i <= NF; ++i) {
          line = $i
          if (line ~ /^#/) continue
          field = tolower(line)
          if (field ~ /^types:/) {
            if ((" " substr(field, 7) " ") ~ /[ \t]deb[ \t]/) deb = 1
            line = "Types: deb-src"
          } else if (field ~ /^enabled:[ \t]*no/) enabled = 0
          out = out line "\n"
        }
        if (deb && enabled) printf "%s\n", out
      }' "$file"
  done
}

# "source-package version" of what the library's -dev package was built from.
cogmire_library_installed() {
  local package=${COGMIRE_LIBRARY_PACKAGE[$1]:?unknown library $1}
  dpkg-query -W -f='${source:Package} ${source:Version}\n' "$package" 2>/dev/null | head -n1
}

# The source version of the -dev package's candidate (the machine's own lists).
cogmire_library_candidate() {
  local package=${COGMIRE_LIBRARY_PACKAGE[$1]} version source
  version=$(apt-cache policy "$package" | sed -n 's/^ *Candidate: //p')
  [[ -n $version && $version != '(none)' ]] || return 1
  source=$(apt-cache show "$package=$version" | sed -n 's/^Source: //p' | head -n1)
  # "Source: name (version)" when a binary-only upload's version differs.
  if [[ $source =~ \((.*)\) ]]; then echo "${BASH_REMATCH[1]}"; else echo "$version"; fi
}

# The versions of a source package the derived deb-src entries offer.
cogmire_source_versions() {
  apt-cache "${cogmire_apt_options[@]}" showsrc --only-source "$1" 2>/dev/null | sed -n 's/^Version: //p'
}

# "source-package version" to fetch for a library: the installed one, or the
# candidate (failing that the newest offered) with a warning naming both.
cogmire_library_resolve() {
  local library=$1 name version offered wanted v
  read -r name version < <(cogmire_library_installed "$library") || true
  if [[ -z $name ]]; then
    name=$(apt-cache show "${COGMIRE_LIBRARY_PACKAGE[$library]}" | sed -n 's/^Source: \([^ ]*\).*/\1/p' | head -n1)
    name=${name:-${COGMIRE_LIBRARY_PACKAGE[$library]}}
  fi
  offered=$(cogmire_source_versions "$name")
  [[ -n $offered ]] || { echo "no deb-src entry offers $name" >&2; return 1; }
  if [[ -n $version ]] && grep -qxF -- "$version" <<<"$offered"; then
    echo "$name $version"
    return 0
  fi
  wanted=$(cogmire_library_candidate "$library" || true)
  if [[ -z $wanted ]] || ! grep -qxF -- "$wanted" <<<"$offered"; then
    wanted=$(head -n1 <<<"$offered")
    while read -r v; do
      if dpkg --compare-versions "$v" gt "$wanted"; then wanted=$v; fi
    done <<<"$offered"
  fi
  echo "warning: $name ${version:-(not installed)} is not in the archive; building $wanted (the candidate) instead" >&2
  echo "$name $wanted"
}

# The unpacked tree of "source-package version", fetched once into the cache.
cogmire_source_tree() {
  local name=$1 version=$2 tree scratch
  tree=$COGMIRE_CACHE/sources/${name}_${version//:/_}
  if [[ ! -d $tree ]]; then
    mkdir -p "$COGMIRE_CACHE/sources"
    scratch=$(mktemp -d "$COGMIRE_CACHE/sources/.fetch.XXXXXX")
    (cd "$scratch" && apt-get "${cogmire_apt_options[@]}" source --only-source "$name=$version" >fetch.log 2>&1) || {
      cat "$scratch/fetch.log" >&2
      rm -rf "$scratch"
      return 1
    }
    # A concurrent fetch of the same tree may have won: keep its tree.
    mv -T "$(find "$scratch" -mindepth 1 -maxdepth 1 -type d | head -n1)" "$tree" 2>/dev/null || [[ -d $tree ]] || return 1
    rm -rf "$scratch"
  fi
  echo "$tree"
}

# The versions to build, resolved once per run (in the calling shell, so the
# library functions' subshells see them); a first call fetches the lists.
declare -gA COGMIRE_LIBRARY_RESOLVED=()
cogmire_libraries_resolve() {
  local library
  if ((${#cogmire_apt_options[@]} == 0)); then
    cogmire_apt_setup
    cogmire_apt_update || return 1
  fi
  for library in "$@"; do
    [[ -n ${COGMIRE_LIBRARY_RESOLVED[$library]:-} ]] && continue
    COGMIRE_LIBRARY_RESOLVED[$library]=$(cogmire_library_resolve "$library") || return 1
  done
}
cogmire_apt_update() { apt-get "${cogmire_apt_options[@]}" update >&2; }

# The tree a library builds from: its resolved version's source.
cogmire_library_source() {
  [[ -n ${COGMIRE_LIBRARY_RESOLVED[$1]:-} ]] || cogmire_libraries_resolve "$1" || return 1
  # shellcheck disable=SC2086  # "name version"
  cogmire_source_tree ${COGMIRE_LIBRARY_RESOLVED[$1]}
}

# cogmire_cmake_library TOOLCHAIN PREFIX LIBRARY options...: a static Release
# build of the library's CMake project, installed into the prefix. NOTE:
# libjpeg-turbo installs a relative library folder under the working
# directory, not the prefix.
cogmire_cmake_library() {
  local toolchain=$1 prefix=$2 library=$3 src build extra
  shift 3
  src=$(cogmire_library_source "$library") || return 1
  build=$(mktemp -d "$prefix.build-$library.XXXXXX")
  mapfile -t extra < <(cogmire_toolchain_optional "$toolchain" "$library")
  {
    cogmire_toolchain "$toolchain" cmake -S "$src" -B "$build" -DCMAKE_BUILD_TYPE=Release \
      -DCMAKE_INSTALL_PREFIX="$prefix" -DCMAKE_PREFIX_PATH="$prefix" -DCMAKE_FIND_ROOT_PATH="$prefix" \
      -DCMAKE_INSTALL_LIBDIR="$prefix/lib" "$@" "${extra[@]}" &&
      cmake --build "$build" -j"${COGMIRE_JOBS:-$(nproc)}" && cmake --install "$build"
  } >"$build.log" 2>&1 || {
    tail -n 40 "$build.log" >&2
    return 1
  }
  rm -rf "$build" "$build.log"
}
cogmire_toolchain_optional() {
  if declare -F "cogmire_toolchain_$1_options" >/dev/null; then "cogmire_toolchain_$1_options" "$2"; fi
}

# NOTE: Debian's zlib source lacks the Windows resource file its CMake build
# lists, and that build renames zconf.h inside the source tree; the library is
# small enough to compile directly.
cogmire_library_zlib() {
  local toolchain=$1 prefix=$2 src objects=() name
  src=$(cogmire_library_source zlib) || return 1
  mkdir -p "$prefix/include" "$prefix/lib" "$prefix/obj-zlib"
  for name in adler32 compress crc32 deflate gzclose gzlib gzread gzwrite infback inffast inflate \
    inftrees trees uncompr zutil; do
    cogmire_toolchain "$toolchain" cc -O2 -DHAVE_UNISTD_H -DHAVE_STDARG_H -c "$src/$name.c" \
      -o "$prefix/obj-zlib/$name.o" || return 1
    objects+=("$prefix/obj-zlib/$name.o")
  done
  cogmire_toolchain "$toolchain" ar rcs "$prefix/lib/libz.a" "${objects[@]}" || return 1
  rm -rf "$prefix/obj-zlib"
  cp "$src/zlib.h" "$src/zconf.h" "$prefix/include/"
}

cogmire_library_png() {
  cogmire_cmake_library "$1" "$2" png -DPNG_SHARED=OFF -DPNG_STATIC=ON -DPNG_TESTS=OFF \
    -DPNG_EXECUTABLES=OFF -DPNG_HARDWARE_OPTIMIZATIONS=OFF \
    -DZLIB_LIBRARY="$2/lib/libz.a" -DZLIB_INCLUDE_DIR="$2/include"
}

cogmire_library_jpeg() {
  cogmire_cmake_library "$1" "$2" jpeg -DENABLE_SHARED=OFF -DENABLE_STATIC=ON -DWITH_SIMD=OFF \
    -DWITH_TURBOJPEG=ON -DWITH_JAVA=OFF
}

cogmire_library_sdl2() {
  cogmire_cmake_library "$1" "$2" sdl2 -DSDL_SHARED=OFF -DSDL_STATIC=ON -DSDL_TEST=OFF
}

# The cache folder for the libraries on a toolchain: named after the
# toolchain, keyed by its identity, the libraries' installed source versions
# and their recipes.
cogmire_libraries_prefix() {
  local toolchain=$1 library key
  shift
  key=$({
    cogmire_toolchain "$toolchain" id
    for library in "$@"; do echo "$library $(cogmire_library_installed "$library")"; done
    # The recipes as bash reads them: a comment changes no key.
    declare -f cogmire_cmake_library "${@/#/cogmire_library_}" $(compgen -A function "cogmire_toolchain_${toolchain}_")
  } | sha256sum | cut -c1-16)
  echo "$COGMIRE_CACHE/libraries/$toolchain-$key"
}

# Builds the libraries (in dependency order) into their cached prefix unless
# it is complete, and prints it. Concurrent runs for one prefix wait in turn.
cogmire_libraries() {
  local toolchain=$1 prefix library wanted=() lock
  shift
  for library in "${COGMIRE_LIBRARY_ORDER[@]}"; do
    [[ " $* " == *" $library "* ]] && wanted+=("$library")
  done
  prefix=$(cogmire_libraries_prefix "$toolchain" "${wanted[@]}")
  if [[ ! -f $prefix/BUILT ]]; then
    mkdir -p "$COGMIRE_CACHE/libraries"
    exec {lock}>"$prefix.lock"
    flock "$lock"
    if [[ ! -f $prefix/BUILT ]]; then
      echo "Building ${wanted[*]} for $toolchain into $prefix" >&2
      # NOTE: built in place: the CMake and pkg-config files they install
      # name the prefix. BUILT, written last, marks it complete.
      rm -rf "$prefix"
      mkdir -p "$prefix"
      cogmire_libraries_resolve "${wanted[@]}" || return 1
      for library in "${wanted[@]}"; do
        "cogmire_library_$library" "$toolchain" "$prefix" || { echo "$library failed to build" >&2; return 1; }
      done
      for library in "${wanted[@]}"; do echo "$library ${COGMIRE_LIBRARY_RESOLVED[$library]}"; done >"$prefix/BUILT"
    fi
    exec {lock}>&-
  fi
  echo "$prefix"
}

if [[ ${BASH_SOURCE[0]} == "$0" ]]; then
  set -euo pipefail
  (($# >= 2)) || { echo "usage: $0 TOOLCHAIN LIBRARY..." >&2; exit 2; }
  # NOTE: Emscripten's JavaScript optimiser needs Debian's acorn module, which
  # a node from outside Debian does not look for.
  export NODE_PATH=/usr/share/nodejs${NODE_PATH:+:$NODE_PATH}
  cogmire_libraries "$@"
fi
