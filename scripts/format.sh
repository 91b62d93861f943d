#!/usr/bin/env bash
# Applies the tree's clang-format style (.clang-format) to the C++ sources, or
# with --check reports every file that differs and fails.
set -euo pipefail
cd "$(dirname "$0")/.."
mapfile -t files < <(find src tests bench content/generator -name '*.cpp' -o -name '*.h' | sort)
if [[ ${1:-} == --check ]]; then
  clang-format --dry-run -Werror "${files[@]}"
else
  clang-format -i "${files[@]}"
fi
