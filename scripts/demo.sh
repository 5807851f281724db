#!/usr/bin/env bash
# The main job on its embedded defaults: packs the sample content, serves it on a free port of
# 127.0.0.1 with the development content server, and runs the player twice on a fresh data
# folder: the first run checks the version, downloads and verifies the "home" module with a
# progress bar and hands over to the scripts, whose lobby then asks for the game "fish" and
# downloads it with its own progress lines; the second run finds everything current and
# downloads nothing. Each run lasts QB_DEMO_SECONDS (default 8: both downloads from the local
# server take about a second, the rest is margin for slow or instrumented builds). Extra
# arguments go to both player runs.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
bin=${QB_BIN:-$root/build/release/bin}
work=${QB_DEMO_DIR:-$root/build/demo}
seconds=${QB_DEMO_SECONDS:-8}
rm -rf "$work"
mkdir -p "$work"

eval "$(QB_BIN=$bin bash "$root/scripts/demo-content.sh" "$work/content")"
trap 'kill "$CONTENT_SERVER_PID" 2>/dev/null || true' EXIT
echo "demo: content server at $CONTENT_URL (tree in $CONTENT_WORK/pack/server)"

run() {
  "$bin/quorbel" --config "$CONTENT_CONFIG" --streaming-assets "$CONTENT_SHIPPED" \
    --persistent-data "$work/data" --seconds "$seconds" "$@"
}

echo "demo: first start, empty data folder ($work/data): the lobby \"home\" at boot, then the game \"fish\" on the scripts' request"
run "$@"
echo
echo "demo: second start, same data folder: the update finds nothing to download, \"fish\" is up to date"
run "$@"
echo
echo "demo: done. Downloaded content is in $work/data; the server log is $CONTENT_WORK/server.log"
