#!/usr/bin/env bash
# The main job on its embedded defaults: packs the sample content, serves it on a free port of
# 127.0.0.1 with the development content server, and runs the player twice on a fresh data
# folder: the first run checks the version, downloads and verifies the "home" module with a
# progress bar and hands over to the scripts, whose lobby then asks for the game "fish" and
# downloads it with its own progress lines; the second run finds everything current and
# downloads nothing. In both runs the sample lobby scripts also check their version with the
# development game server on link 0 and log in to its hall on link 1, printing the user name and
# the room list they decoded with Wire, until the hall's shutdown order ends link 1 ("1_95005").
# Each run lasts QB_DEMO_SECONDS (default 8: both downloads from the local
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

# The development game server: gateway and hall of the sample lobby, on a free port.
[ -x "$bin/qb-game-server" ] || { echo "demo: $bin/qb-game-server is missing (make build-release)" >&2; exit 1; }
"$bin/qb-game-server" --cipher "$root/config/cipher-dev.json" --scenario "$root/tools/game-server/scenarios/lobby.json" \
  --port-file "$work/game.port" >"$work/game-server.log" 2>&1 &
GAME_SERVER_PID=$!
trap 'kill "$CONTENT_SERVER_PID" "$GAME_SERVER_PID" 2>/dev/null || true' EXIT
for _ in $(seq 1 200); do [ -s "$work/game.port" ] && break; sleep 0.05; done
[ -s "$work/game.port" ] || { echo "demo: the game server did not start" >&2; cat "$work/game-server.log" >&2; exit 1; }
game_port=$(cat "$work/game.port")
echo "demo: game server at 127.0.0.1:$game_port (log in $work/game-server.log)"
python3 - "$CONTENT_CONFIG" "$game_port" >"$work/player.json" <<'PY'
import json, sys
cfg = json.load(open(sys.argv[1]))
link = {"host": "127.0.0.1", "port": int(sys.argv[2])}
cfg["linkServers"] = {"0": link, "1": link}
print(json.dumps(cfg, indent=2))
PY
CONTENT_CONFIG=$work/player.json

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
echo "demo: done. Downloaded content is in $work/data; the server logs are $CONTENT_WORK/server.log and $work/game-server.log"
