#!/usr/bin/env bash
# Installs the build into a prefix and checks what a packager and a desktop
# see: the file layout, a valid desktop entry and AppStream metainfo, icons of
# the right sizes, and the installed binary's command line run from /. A
# second install through DESTDIR must carry the same tree.
#   install_test.sh <build dir> <prefix> <version>
set -euo pipefail

build=$1
prefix=$2
version=$3
app=org.cogmire.cogmire
work=$(mktemp -d -t cogmire-install-XXXXXX)
trap 'rm -rf "$work"' EXIT

fail() {
  echo "FAIL: $*" >&2
  exit 1
}

rm -rf "$prefix"
cmake --install "$build" --prefix "$prefix" >"$work/install.log" || fail "install: $(tail -n 5 "$work/install.log")"

for file in bin/cogmire share/cogmire/VertexShader.cso share/cogmire/PixelShader_Skybox.cso \
  share/cogmire/Models/cogmire.ply share/cogmire/Fonts/consolas.fnt share/cogmire/Icons/cogmire-64.png \
  share/cogmire/Sounds/engine.wav \
  share/cogmire/Terrains/Wasteland share/applications/$app.desktop share/metainfo/$app.metainfo.xml \
  share/man/man6/cogmire.6.gz share/doc/cogmire/README.md share/doc/cogmire/LICENSE; do
  [[ -e $prefix/$file ]] || fail "not installed: $file"
done
[[ -x $prefix/bin/cogmire ]] || fail "bin/cogmire is not executable"
[[ ! -e $prefix/share/cogmire/cogmire ]] || fail "the binary is installed into the data folder too"
for size in 48 64 128 256; do
  icon=$prefix/share/icons/hicolor/${size}x${size}/apps/$app.png
  [[ -f $icon ]] || fail "no ${size} px icon"
  [[ $(identify -format '%wx%h' "$icon") == "${size}x${size}" ]] || fail "$icon is not ${size} x ${size}"
done
echo "ok: layout"

desktop-file-validate "$prefix/share/applications/$app.desktop" || fail "desktop entry does not validate"
appstreamcli validate --no-net "$prefix/share/metainfo/$app.metainfo.xml" || fail "metainfo does not validate"
grep -q "<release version=\"$version\"" "$prefix/share/metainfo/$app.metainfo.xml" ||
  fail "metainfo has no release $version"
echo "ok: desktop entry and metainfo validate"

cd /
[[ $("$prefix/bin/cogmire" --version) == "cogmire $version" ]] || fail "--version: $("$prefix/bin/cogmire" --version)"
help=$("$prefix/bin/cogmire" --help) || fail "--help exits with status $?"
for option in --help --version --fullscreen --windowed --width --height --vsync; do
  grep -q -- "$option" <<<"$help" || fail "--help does not list $option"
done
status=0
"$prefix/bin/cogmire" --no-such-option 2>"$work/stderr" || status=$?
[[ $status -eq 2 ]] || fail "an unknown option exits with $status, not 2"
grep -q '^Usage: cogmire' "$work/stderr" || fail "an unknown option prints no usage on stderr"
echo "ok: command line of the installed binary"

DESTDIR=$work/stage cmake --install "$build" --prefix /usr >/dev/null || fail "DESTDIR install"
(cd "$prefix" && find . -type f | sort) >"$work/prefix.list"
(cd "$work/stage/usr" && find . -type f | sort) >"$work/stage.list"
diff "$work/prefix.list" "$work/stage.list" >/dev/null || fail "DESTDIR install differs: $(diff "$work/prefix.list" "$work/stage.list" | head)"
echo "ok: DESTDIR install lays out the same tree"
