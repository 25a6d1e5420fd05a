#!/bin/sh
# Builds the libFuzzer targets with clang and runs each for a bounded time.
#   tools/fuzz.sh [seconds per target, default 30]
set -eu
cd "$(dirname "$0")/.."
./tools/install-deps.sh
secs=${1:-30}
# Tests stay configured (the shared test helpers need GoogleTest found) but are not built.
CC=clang CXX=clang++ cmake -S . -B build-fuzz -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo \
  -DVELTO_FUZZ=ON -DVELTO_TESTS=ON -DVELTO_BENCH=OFF
# Only the fuzz programs: the rest of the tree may be mid-change and is not needed here.
targets=$(for s in fuzz/*Fuzz.cpp; do [ -e "$s" ] && basename "$s" .cpp; done)
if [ -n "$targets" ]; then
  # shellcheck disable=SC2086
  cmake --build build-fuzz -j "$(nproc)" --target $targets
fi
# Leaks of the system's font caches are not the program's (the same list as the sanitizer build).
export LSAN_OPTIONS="suppressions=$(pwd)/tools/lsan.supp:print_suppressions=0"
found=0
for f in build-fuzz/*Fuzz; do
  # The corpus folders beside the programs end in "Fuzz" too.
  [ -f "$f" ] && [ -x "$f" ] || continue
  found=1
  name=$(basename "$f")
  corpus="fuzz/corpus/$name"
  mkdir -p build-fuzz/corpus-$name
  if [ -d "$corpus" ]; then
    "$f" -max_total_time="$secs" -timeout=10 -rss_limit_mb=2048 build-fuzz/corpus-$name "$corpus"
  else
    "$f" -max_total_time="$secs" -timeout=10 -rss_limit_mb=2048 build-fuzz/corpus-$name
  fi
done
[ "$found" = 1 ] || echo "fuzz: no fuzz targets"
