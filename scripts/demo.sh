#!/usr/bin/env bash
# The main job on its embedded defaults: packs the sample content, serves it on a free port of
# 127.0.0.1 with the development content server, and runs the player twice on a fresh data
# folder: the first run checks the version, downloads and verifies the "home" module with a
# progress bar and hands over to the scripts; the second run finds everything current and
# downloads nothing. Extra arguments go to both player runs.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
bin=${QB_BIN:-$root/build/release/bin}
work=${QB_DEMO_DIR:-$root/build/demo}
seconds=${QB_DEMO_SECONDS:-5}
rm -rf "$work"
mkdir -p "$work"

eval "$(QB_BIN=$bin bash "$root/scripts/demo-content.sh" "$work/content")"
trap 'kill "$CONTENT_SERVER_PID" 2>/dev/null || true' EXIT
echo "demo: content server at $CONTENT_URL (tree in $CONTENT_WORK/pack/server)"

run() {
  "$bin/quorbel" --config "$CONTENT_CONFIG" --streaming-assets "$CONTENT_SHIPPED" \
    --persistent-data "$work/data" --seconds "$seconds" "$@"
}

echo "demo: first start, empty data folder ($work/data)"
run "$@"
echo
echo "demo: second start, same data folder: the update finds nothing to download"
run "$@"
echo
echo "demo: done. Downloaded content is in $work/data; the server log is $CONTENT_WORK/server.log"
