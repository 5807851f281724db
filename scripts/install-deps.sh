#!/usr/bin/env bash
# Installs the Debian packages the build, the tests and the demo need. Idempotent: it asks apt
# only for what is missing, so a second run costs a dpkg query and nothing else.
set -euo pipefail

PKGS=(
  build-essential cmake ninja-build pkg-config git
  libluajit-5.1-dev lua-cjson-dev lua-lpeg-dev lua-socket-dev
  libprotobuf-dev protobuf-compiler zlib1g-dev libcurl4-openssl-dev libssl-dev libasio-dev
  libsqlite3-dev libzip-dev libstb-dev libqrencode-dev nlohmann-json3-dev libcpp-httplib-dev libvorbis-dev
  libgtest-dev libgmock-dev libbenchmark-dev
  clang libclang-rt-14-dev
  openssl python3 libjpeg-turbo-progs zbar-tools sqlite3 curl
)

missing=()
for p in "${PKGS[@]}"; do
  if ! dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed"; then
    missing+=("$p")
  fi
done

if [ ${#missing[@]} -eq 0 ]; then
  exit 0
fi

echo "install-deps: installing ${missing[*]}"
SUDO=""
if [ "$(id -u)" -ne 0 ]; then SUDO="sudo"; fi
$SUDO apt-get update -qq
DEBIAN_FRONTEND=noninteractive $SUDO apt-get install -y -qq --no-install-recommends "${missing[@]}"
