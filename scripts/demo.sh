#!/usr/bin/env bash
# Runs the player on its embedded defaults for a few seconds (extra arguments are passed on).
set -euo pipefail
cd "$(dirname "$0")/.."
exec build/release/bin/quorbel --seconds 3 "$@"
