#!/usr/bin/env bash
# Installs what is missing, builds, and runs every test: the normal build with
# the content pack, then the whole suite again under AddressSanitizer and
# UndefinedBehaviorSanitizer.
set -euo pipefail
here="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
jobs="$(nproc)"
export SDL_AUDIODRIVER="${SDL_AUDIODRIVER:-dummy}"

bash "$here/scripts/setup.sh"

echo "== build (with the content pack)"
cmake -S "$here" -B "$here/build" -G Ninja -DTUMBLETOT_CONTENT=ON >/dev/null
cmake --build "$here/build" -j "$jobs"
echo "== tests"
(cd "$here/build" && ctest --output-on-failure -j "$jobs")

echo "== build under the sanitizers"
cmake -S "$here" -B "$here/build-asan" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo \
  -DTUMBLETOT_SANITIZE=ON -DTUMBLETOT_CONTENT=OFF -DTUMBLETOT_BENCH=OFF >/dev/null
cmake --build "$here/build-asan" -j "$jobs"
echo "== tests under the sanitizers"
export ASAN_OPTIONS="${ASAN_OPTIONS:-detect_leaks=1:abort_on_error=0}"
export UBSAN_OPTIONS="${UBSAN_OPTIONS:-halt_on_error=1:print_stacktrace=1}"
if [[ -f "$here/tests/lsan.supp" ]]; then
  export LSAN_OPTIONS="${LSAN_OPTIONS:-suppressions=$here/tests/lsan.supp}"
fi
(cd "$here/build-asan" && ctest --output-on-failure -j "$jobs")

echo "test.sh: all tests passed"
