#!/bin/sh
# Builds and starts the development server on loopback and the client against it.
# Arguments are passed to the client (for example --shell=desktop or --headless).
set -eu
cd "$(dirname "$0")/.."
./tools/install-deps.sh
cmake -S . -B build -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo >/dev/null
cmake --build build -j "$(nproc)" --target velto
server_pid=""
if cmake --build build -j "$(nproc)" --target velto-devserver >/dev/null 2>&1; then
  ./build/devserver/velto-devserver --port 8750 --data data &
  server_pid=$!
  trap 'kill "$server_pid" 2>/dev/null || true' EXIT INT TERM
fi
./build/velto "$@"
