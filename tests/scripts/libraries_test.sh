#!/usr/bin/env bash
# scripts/libraries.sh on fixtures: the deb-src entries it derives from
# one-line and deb822 source files, and which source version it picks when
# the archive no longer offers the installed one.
# Usage: libraries_test.sh <scripts/libraries.sh>
set -euo pipefail
# shellcheck source=/dev/null
source "$1"
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
failures=0
# The fixtures' archives, on the reserved .example domain: never fetched.
uri() { printf '%s://%s.example/%s' http "$1" "${2-}"; }
check() {  # check <what> <expected> <actual>
  if [[ $2 != "$3" ]]; then
    printf 'FAIL: %s\n--- expected\n%s\n--- got\n%s\n' "$1" "$2" "$3" >&2
    failures=$((failures + 1))
  fi
}

cat >"$work/sources.list" <<LIST
# deb $(uri commented debian) stable main
deb [arch=amd64 signed-by=/usr/share/keyrings/k.gpg] $(uri mirror debian) stable main contrib
  deb $(uri mirror security) stable-security main
deb-src $(uri mirror debian) stable main
debian-is-not-a-type $(uri x) stable main
LIST
check "one-line entries" "deb-src [arch=amd64 signed-by=/usr/share/keyrings/k.gpg] $(uri mirror debian) stable main contrib
deb-src $(uri mirror security) stable-security main" "$(cogmire_deb_src_lines "$work/sources.list" "$work/absent.list")"

cat >"$work/a.sources" <<STANZAS
# The main archive, with its key inline.
Types: deb deb-src
URIs: $(uri mirror debian)
Suites: stable stable-updates
Components: main
Signed-By:
 -----BEGIN PGP PUBLIC KEY BLOCK-----
 .
 mQINBF
 -----END PGP PUBLIC KEY BLOCK-----

Types: deb-src
URIs: $(uri sources-only )
Suites: stable
Components: main

types: deb
Enabled: no
URIs: $(uri disabled )
Suites: stable
Components: main

TYPES: deb
URIs: $(uri mirror security)
Suites: stable-security
Components: main
STANZAS
check "deb822 stanzas" "Types: deb-src
URIs: $(uri mirror debian)
Suites: stable stable-updates
Components: main
Signed-By:
 -----BEGIN PGP PUBLIC KEY BLOCK-----
 .
 mQINBF
 -----END PGP PUBLIC KEY BLOCK-----

Types: deb-src
URIs: $(uri mirror security)
Suites: stable-security
Components: main" "$(cogmire_deb_src_stanzas "$work/a.sources")"

# The version picked, with stand-ins for dpkg and apt: installed "name
# version", the candidate's source version, the versions offered; then the
# expected pick and whether a warning names the installed and picked versions.
cases=(
  "libfoo 1.2-1|1.2-2|1.2-1 1.2-2|libfoo 1.2-1|"
  "libfoo 1.2-1+u4|1.2-1+u6|1.2-1+u5 1.2-1+u6|libfoo 1.2-1+u6|1.2-1+u4 1.2-1+u6"
  "libfoo 1:1.0-1|1:1.1-1|1:0.9-1 2.0-1 1:1.0.1-1|libfoo 1:1.0.1-1|1:1.0-1 1:1.0.1-1"
  "|3.0-1|3.0-1|libfoo 3.0-1|(not installed) 3.0-1"
)
for case in "${cases[@]}"; do
  # NOTE: the stand-ins' variables must not share a name with the script's
  # locals, which bash's dynamic scope would show them instead.
  IFS='|' read -r fixture_installed fixture_candidate fixture_offered expected warned <<<"$case"
  cogmire_library_installed() { [[ -z $fixture_installed ]] || echo "$fixture_installed"; }
  cogmire_library_candidate() { echo "$fixture_candidate"; }
  cogmire_source_versions() { tr ' ' '\n' <<<"$fixture_offered"; }
  apt-cache() { echo "Source: libfoo"; }
  COGMIRE_LIBRARY_PACKAGE[foo]=libfoo-dev
  picked=$(cogmire_library_resolve foo 2>"$work/warning")
  check "pick for \"$case\"" "$expected" "$picked"
  warning=$(cat "$work/warning")
  if [[ -z $warned ]]; then
    check "no warning for \"$case\"" "" "$warning"
  elif [[ $warning != *"${warned% *}"*"${warned##* }"* ]]; then
    check "warning for \"$case\"" "a warning naming ${warned% *} and ${warned##* }" "$warning"
  fi
done

cogmire_source_versions() { :; }
cogmire_library_installed() { echo "libfoo 1.0-1"; }
if cogmire_library_resolve foo 2>/dev/null; then
  check "no deb-src entry offering the package" "a failure" "a pick"
fi

((failures == 0)) || exit 1
echo "library sources: all cases pass"
