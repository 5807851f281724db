#!/usr/bin/env bash
# Packs samples/content (with the sample entry scripts of samples/lua) into a fresh content
# tree, starts the development content server on a free port of 127.0.0.1 and prints where
# everything is, as KEY=VALUE lines a caller can eval:
#   CONTENT_URL       server base ("http://127.0.0.1:PORT/"); the hot-URL document is
#                     CONTENT_URL/HotUrl.json and names the server itself
#   CONTENT_SERVER_PID  stop the server with: kill $CONTENT_SERVER_PID
#   CONTENT_SHIPPED   the built-in content folder to give the player (--streaming-assets)
#   CONTENT_VERSION   the installed version document (the built-in text resource "version")
#   CONTENT_CONFIG    a player configuration file pointing the update at this server
#   CONTENT_WORK      the work folder (pack, logs)
# Usage: scripts/demo-content.sh [--wait] [WORK_DIR]
#   --wait  keep the server in the foreground until Ctrl-C instead of returning.
# Binaries come from $QB_BIN (default build/release/bin; `make demo` builds them).
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
bin=${QB_BIN:-$root/build/release/bin}
wait_fg=0
if [ "${1:-}" = "--wait" ]; then wait_fg=1; shift; fi
work=${1:-$(mktemp -d "${TMPDIR:-/tmp}/qb-content.XXXXXX")}
mkdir -p "$work"
for b in qb-content-pipeline qb-content-server; do
  [ -x "$bin/$b" ] || { echo "demo-content: $bin/$b is missing (build it first: make build-release)" >&2; exit 1; }
done

rm -rf "$work/pack"
"$bin/qb-content-pipeline" --content "$root/samples/content" --lua "$root/samples/lua" --out "$work/pack" >"$work/pack.log"

rm -f "$work/port"
"$bin/qb-content-server" --root "$work/pack/server" --port-file "$work/port" >"$work/server.log" 2>&1 &
pid=$!
for _ in $(seq 1 200); do
  [ -s "$work/port" ] && break
  kill -0 "$pid" 2>/dev/null || { cat "$work/server.log" >&2; exit 1; }
  sleep 0.05
done
[ -s "$work/port" ] || { echo "demo-content: the content server did not start" >&2; kill "$pid"; exit 1; }
url="http://127.0.0.1:$(cat "$work/port")/"

cat >"$work/player.json" <<JSON
{
  "_about": "Points the update at the development content server started by scripts/demo-content.sh.",
  "hotfileUrl": "${url}HotUrl.json",
  "m_kUpdateURL_Primary": "${url}",
  "UpdateMode": true,
  "cipherFile": "$root/config/cipher-dev.json",
  "protocolFile": "$root/config/protocol-dev.json"
}
JSON

echo "CONTENT_URL=$url"
echo "CONTENT_SERVER_PID=$pid"
echo "CONTENT_SHIPPED=$work/pack/shipped"
echo "CONTENT_VERSION=$work/pack/resources/version"
echo "CONTENT_CONFIG=$work/player.json"
echo "CONTENT_WORK=$work"
if [ $wait_fg = 1 ]; then
  echo "demo-content: serving $work/pack/server at $url (Ctrl-C stops)" >&2
  trap 'kill "$pid" 2>/dev/null; exit 0' INT TERM
  wait "$pid"
fi
