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
  export LSAN_OPTIONS="suppressions=$(pwd)/tools/lsan.supp:print_suppressions=0"
  export UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1
fi
if [ "${CI:-}" = "true" ]; then
  flags="$flags -DVELTO_WERROR=ON"
fi

jobs=$(nproc)
# shellcheck disable=SC2086
cmake -S . -B "$dir" -G Ninja $flags
cmake --build "$dir" -j "$jobs"
if [ -z "$label" ]; then
  ctest --test-dir "$dir" --output-on-failure -j "$jobs" --timeout 300
else
  # The window tests load the system's display drivers, which leak on unload where no
  # suppression can name them: they run here without the leak check.
  # shellcheck disable=SC2086
  ctest --test-dir "$dir" --output-on-failure -j "$jobs" --timeout 300 $label -E '^SdlHost|QuitSignalsEndTheClient'
  ASAN_OPTIONS=detect_leaks=0:abort_on_error=1 \
    ctest --test-dir "$dir" --output-on-failure --timeout 300 -R '^SdlHost|QuitSignalsEndTheClient'
fi
