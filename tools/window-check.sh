#!/bin/sh
# Starts the development server and the client in a window on a virtual X server, with a fresh
# store (the server's state folder inside it), for checks driven by hand or by xdotool. Not run
# by CI.
#   tools/window-check.sh [client arguments]
# Environment: PORT (server, 8760), SCREEN (X display number, 76), SIZE (1024x768),
# STORE (the client's data folder, a fresh temporary one by default), BUILD (build).
# While it runs: DISPLAY=:$SCREEN xdotool ..., DISPLAY=:$SCREEN import -window root shot.png
set -eu
cd "$(dirname "$0")/.."
port=${PORT:-8760}
screen=${SCREEN:-76}
size=${SIZE:-1024x768}
build=${BUILD:-build}
store=${STORE:-$(mktemp -d /tmp/velto-window.XXXXXX)}

for tool in Xvfb "$build/velto" "$build/devserver/velto-devserver"; do
  if ! command -v "$tool" >/dev/null 2>&1 && [ ! -x "$tool" ]; then
    echo "missing $tool (build the velto and velto-devserver targets; apt-get install xvfb)" >&2
    exit 1
  fi
done

pids=""
cleanup() {
  for pid in $pids; do
    kill "$pid" 2>/dev/null || true
  done
}
trap cleanup EXIT INT TERM

Xvfb ":$screen" -screen 0 "${size}x24" -nolisten tcp >/dev/null 2>&1 &
pids="$pids $!"
"$build/devserver/velto-devserver" --port "$port" --data data --state "$store/devserver" &
pids="$pids $!"
sleep 1

echo "display :$screen, server 127.0.0.1:$port, store $store"
DISPLAY=":$screen" SDL_VIDEODRIVER=x11 XDG_DATA_HOME="$store" \
  VELTO_DEV_URL="http://127.0.0.1:$port/" "$build/velto" "$@"
