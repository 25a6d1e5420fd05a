#!/bin/sh
# Installs every Debian package the build, the tests and the benchmarks need.
# Idempotent: when everything is present it only checks and returns.
set -eu

PACKAGES="
build-essential cmake ninja-build pkg-config clang-format clang libclang-rt-14-dev
libgtest-dev libgmock-dev libbenchmark-dev
libsdl2-dev libsdl2-mixer-dev
libcairo2-dev libpango1.0-dev librsvg2-dev fonts-dejavu-core
libcurl4-openssl-dev libcpp-httplib-dev nlohmann-json3-dev libpugixml-dev libsqlite3-dev
libzip-dev zlib1g-dev libjpeg62-turbo-dev libpng-dev libmpg123-dev
libavformat-dev libavcodec-dev libswresample-dev libavutil-dev
lame ffmpeg python3-numpy
libassimp-dev libglm-dev
xvfb xauth xdotool
"

missing=""
for p in $PACKAGES; do
  if ! dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed"; then
    missing="$missing $p"
  fi
done

if [ -z "$missing" ]; then
  echo "install-deps: all packages present"
  exit 0
fi

echo "install-deps: installing$missing"
SUDO=""
if [ "$(id -u)" -ne 0 ]; then SUDO="sudo"; fi
export DEBIAN_FRONTEND=noninteractive
$SUDO apt-get update -qq
# shellcheck disable=SC2086
$SUDO apt-get install -y -qq --no-install-recommends $missing
