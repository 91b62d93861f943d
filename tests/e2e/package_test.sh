#!/usr/bin/env bash
# Builds the Debian package of the build tree and checks what a distribution
# checks: lintian (no error, no warning), the file layout of a games package,
# its dependencies, and the manual page rendered without a warning.
#   package_test.sh <build dir>
set -euo pipefail

build=$(realpath "$1")
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

fail() {
  echo "FAIL: $*" >&2
  exit 1
}

# The manual page from the build tree: every option --help lists is in it.
warnings=$(man --warnings -l "$build/packaging/cogmire.6" 2>&1 >"$work/man.txt") ||
  fail "man exits with $?: $warnings"
[[ -z $warnings ]] || fail "man --warnings: $warnings"
for section in SYNOPSIS OPTIONS CONTROLS FILES "EXIT STATUS"; do
  grep -q "^$section" "$work/man.txt" || fail "the manual page has no $section section"
done
help=$("$build/game/cogmire" --help)
for option in $(grep -o -- '--[a-z]*' <<<"$help" | sort -u); do
  grep -q -- "$option" "$work/man.txt" || fail "the manual page does not describe $option"
done
echo "ok: manual page"

(cd "$build" && cpack -G DEB -B "$work/cpack" >"$work/cpack.log" 2>&1) || fail "cpack: $(tail -n 20 "$work/cpack.log")"
deb=$(compgen -G "$work/cpack/cogmire_*.deb") || fail "cpack made no package: $(ls "$work/cpack")"

dpkg-deb --contents "$deb" | awk '{print $6}' | sed 's|^\./|/|' >"$work/files"
for file in /usr/games/cogmire /usr/share/cogmire/VertexShader.cso /usr/share/man/man6/cogmire.6.gz \
  /usr/share/doc/cogmire/copyright /usr/share/doc/cogmire/changelog.gz /usr/share/doc/cogmire/README.md \
  /usr/share/applications/org.cogmire.cogmire.desktop; do
  grep -qx "$file" "$work/files" || fail "not in the package: $file"
done
! grep -q '^/usr/bin/' "$work/files" || fail "the package installs into /usr/bin"
depends=$(dpkg-deb --field "$deb" Depends)
grep -qE '(^|, )libgl1(,|$| )' <<<"$depends" || fail "Depends lacks libgl1: $depends"
! grep -q 'libgl1-mesa-dri' <<<"$depends" || fail "Depends names a driver: $depends"
[[ $(dpkg-deb --field "$deb" Section) == games ]] || fail "the section is not games"
echo "ok: package layout and fields"

lintian --fail-on error,warning --display-level '>=warning' "$deb" >"$work/lintian.txt" 2>&1 ||
  fail "lintian: $(cat "$work/lintian.txt")"
echo "ok: lintian reports no error and no warning"
