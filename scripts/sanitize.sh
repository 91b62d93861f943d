#!/usr/bin/env bash
# The reliability half of ./test.sh (run after the Release build): the whole
# test suite again under AddressSanitizer + UndefinedBehaviorSanitizer in
# build-asan/, then every libFuzzer target for a short run in build-fuzz/
# (clang). The tests of the worker threads (the start-up decoders, the grid
# built ahead, a fatal exit joining them) run under ThreadSanitizer in
# build-tsan/ on request. Each part can be run alone:
# scripts/sanitize.sh asan|tsan|fuzz.
#
# Environment: COGMIRE_FUZZ_SECONDS (default 15) per fuzz target.
set -euo pipefail
cd "$(dirname "$0")/.."

jobs=$(nproc)
suppressions=$PWD/scripts/lsan.supp

run_asan() {
  # NOTE: GCC's -Wmaybe-uninitialized misfires on standard-library code once
  # the sanitizers instrument it; the Release build keeps the warning.
  cmake -S . -B build-asan -DCMAKE_BUILD_TYPE=RelWithDebInfo -DCOGMIRE_SANITIZE=ON -DCOGMIRE_WERROR=ON \
    -DCOGMIRE_BENCH=OFF -DCMAKE_CXX_FLAGS=-Wno-maybe-uninitialized
  cmake --build build-asan -j"$jobs"
  # NOTE: SDL unloads the GL driver libraries when video shuts down, and a
  # leak report for an unloaded library has no module name to suppress by.
  # Preloading them (after the sanitizer runtime, which must come first) keeps
  # them mapped, so lsan.supp can name them; our own code is never suppressed.
  local preload driver
  preload=$(gcc -print-file-name=libasan.so)
  for driver in libEGL.so.1 libEGL_mesa.so.0 libGLX_mesa.so.0 libglapi.so.0 dri/swrast_dri.so; do
    [[ -e /usr/lib/x86_64-linux-gnu/$driver ]] && preload+=" /usr/lib/x86_64-linux-gnu/$driver"
  done
  export ASAN_OPTIONS=halt_on_error=1:detect_leaks=1
  export UBSAN_OPTIONS=halt_on_error=1:print_stacktrace=1
  export LSAN_OPTIONS=suppressions=$suppressions:print_suppressions=0
  # The end-to-end tests drive the Release binary under Xvfb and add nothing
  # here; the soak runs a shorter version (the sanitizers slow it tenfold).
  LD_PRELOAD=$preload ctest --test-dir build-asan --output-on-failure -j"$jobs" -LE 'e2e|fuzz|soak'
  # NOTE: freed memory waits in ASan's quarantine (256 MiB by default) and
  # counts as resident until it is full; a small one keeps the soak's memory
  # check about live memory.
  ASAN_OPTIONS=$ASAN_OPTIONS:quarantine_size_mb=16 \
    build-asan/tests/soak/soak_test --frames 2400 --restart-every 500
}

run_tsan() {
  # NOTE: GCC's -Wstringop-overflow misfires on standard-library code under
  # the instrumentation; the Release build keeps warnings as errors.
  cmake -S . -B build-tsan -DCMAKE_BUILD_TYPE=RelWithDebInfo -DCOGMIRE_SANITIZE_THREADS=ON \
    -DCOGMIRE_BENCH=OFF
  cmake --build build-tsan -j"$jobs" --target unit_tests cogmire_content_tree cogmire_test_samples
  TSAN_OPTIONS=halt_on_error=1:exitcode=66 ctest --test-dir build-tsan --output-on-failure -j"$jobs" \
    -R 'Threads|JoinedOnFatalExit|WorkerThreadsAvailable|TextureLoader|HeightmapGrid'
}

run_fuzz() {
  local seconds=${COGMIRE_FUZZ_SECONDS:-15}
  cmake -S . -B build-fuzz -DCMAKE_BUILD_TYPE=RelWithDebInfo -DCMAKE_C_COMPILER=clang -DCOGMIRE_WERROR=ON \
    -DCMAKE_CXX_COMPILER=clang++ -DCOGMIRE_FUZZ=ON -DCOGMIRE_BENCH=OFF \
    -DCOGMIRE_FUZZ_SECONDS="$seconds"
  # The fuzz targets and the content and sample trees their seed corpora come from.
  cmake --build build-fuzz -j"$jobs" --target cogmire_content_tree cogmire_test_samples \
    fuzz_png fuzz_jpeg fuzz_dds ply_fuzz obj_fuzz fuzz_bmfont fuzz_heightmap fuzz_wav fuzz_settings
  ASAN_OPTIONS=halt_on_error=1:detect_leaks=1 \
  UBSAN_OPTIONS=halt_on_error=1:print_stacktrace=1 \
    ctest --test-dir build-fuzz --output-on-failure -j"$jobs" -L fuzz
}

case "${1:-all}" in
  asan) run_asan ;;
  tsan) run_tsan ;;
  fuzz) run_fuzz ;;
  all) run_asan; run_fuzz ;;
  *) echo "usage: $0 [asan|tsan|fuzz|all]" >&2; exit 2 ;;
esac
