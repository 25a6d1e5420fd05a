#!/bin/sh
# Builds the client, the development server and the tests, then runs every test.
#   tools/test.sh                 normal build in build/
#   tools/test.sh --sanitize      AddressSanitizer + UndefinedBehaviorSanitizer build in build-asan/
set -eu
cd "$(dirname "$0")/.."
./tools/install-deps.sh

dir=build
flags="-DCMAKE_BUILD_TYPE=RelWithDebInfo"
label=""
if [ "${1:-}" = "--sanitize" ]; then
  dir=build-asan
  flags="-DCMAKE_BUILD_TYPE=Debug -DVELTO_SANITIZE=ON -DVELTO_BENCH=OFF"
  label="-LE e2e"
  export ASAN_OPTIONS=detect_leaks=1:abort_on_error=1
  export UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1
fi
if [ "${CI:-}" = "true" ]; then
  flags="$flags -DVELTO_WERROR=ON"
fi

jobs=$(nproc)
# shellcheck disable=SC2086
cmake -S . -B "$dir" -G Ninja $flags
cmake --build "$dir" -j "$jobs"
# shellcheck disable=SC2086
ctest --test-dir "$dir" --output-on-failure -j "$jobs" --timeout 300 $label
