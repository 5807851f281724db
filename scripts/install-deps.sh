#!/usr/bin/env bash
# Installs the Debian packages the build, the tests and the demo need. Idempotent: it asks apt
# only for what is missing, so a second run costs a dpkg query and nothing else.
set -euo pipefail

PKGS=(
  build-essential cmake ninja-build pkg-config git
  libluajit-5.1-dev lua-cjson-dev lua-lpeg-dev lua-socket-dev
  libprotobuf-dev protobuf-compiler zlib1g-dev libcurl4-openssl-dev libssl-dev libasio-dev
  libsqlite3-dev libzip-dev libstb-dev libqrencode-dev nlohmann-json3-dev libcpp-httplib-dev libvorbis-dev libsdl2-dev
  libgtest-dev libgmock-dev libbenchmark-dev
  clang libclang-rt-14-dev
  openssl python3 libjpeg-turbo-progs zbar-tools sqlite3 curl nodejs nginx-light
)

missing=()
for p in "${PKGS[@]}"; do
  if ! dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed"; then
    missing+=("$p")
  fi
done

if [ ${#missing[@]} -gt 0 ]; then
  echo "install-deps: installing ${missing[*]}"
  SUDO=""
  if [ "$(id -u)" -ne 0 ]; then SUDO="sudo"; fi
  $SUDO apt-get update -qq
  DEBIAN_FRONTEND=noninteractive $SUDO apt-get install -y -qq --no-install-recommends "${missing[@]}"
fi

# The independent converters some tests compare against (npm packages pinned by the lock file;
# the nodejs package here brings npm with it).
npm_dir="$(cd "$(dirname "$0")/.." && pwd)/tests/presentation/npm"
if ! command -v npm >/dev/null; then
  DEBIAN_FRONTEND=noninteractive $( [ "$(id -u)" -ne 0 ] && echo sudo ) apt-get install -y -qq --no-install-recommends npm
fi
if [ ! -f "$npm_dir/node_modules/nzh/package.json" ]; then
  echo "install-deps: installing the test reference packages in $npm_dir"
  npm ci --prefix "$npm_dir" --no-audit --no-fund --loglevel=error
fi
