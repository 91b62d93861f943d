#!/usr/bin/env bash
# Installs what is missing, builds into build/ (the tree play.sh runs) and runs
# every test; extra arguments go to ctest (e.g. ./test.sh -L unit).
set -euo pipefail
cd "$(dirname "$0")"
# Every scratch file of the run (the tests', the compilers') goes into one
# folder of the run's own, removed when the run passes; a failing run keeps
# it, with what its failing tests left, and says where.
scratch=$(mktemp -d -t cogmire-test-XXXXXX)
keep_or_remove_scratch() {
  if (($? == 0)); then
    rm -rf "$scratch"
  else
    echo "test.sh: the run's scratch files are kept in $scratch" >&2
  fi
}
trap keep_or_remove_scratch EXIT
export TMPDIR=$scratch
source scripts/deps.sh
cogmire_install_dependencies
if cogmire_web_present; then
  cogmire_install_web_dependencies
  cogmire_web_build -DCOGMIRE_WERROR=ON
  cogmire_web_test_setup
fi
cogmire_build
ctest --test-dir build --output-on-failure -j"$(nproc)" "$@"
# The whole run (no ctest arguments) also checks the formatting and goes
# through the sanitizers and the fuzzers.
if (($# == 0)); then
  scripts/format.sh --check
  scripts/sanitize.sh
fi
