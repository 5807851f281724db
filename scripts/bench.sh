#!/usr/bin/env bash
# Runs every benchmark of a build (default build/release) and keeps the JSON results beside the
# console output in <build>/bench-results/. Each benchmark reports its figures as ratios to a
# baseline measured in the same run (x_baseline), so they hold on a busy machine.
# Usage: scripts/bench.sh [BUILD_DIR] [extra Google Benchmark flags...]
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
build=${1:-$root/build/release}
[ $# -gt 0 ] && shift
out="$build/bench-results"
mkdir -p "$out"
shopt -s nullglob
found=0
for b in "$build"/bench/bench_*; do
  [ -x "$b" ] || continue
  found=1
  name=$(basename "$b")
  echo "== $name"
  "$b" --benchmark_out="$out/$name.json" --benchmark_out_format=json "$@"
done
[ $found = 1 ] || { echo "bench: no benchmarks in $build/bench (build the release preset first)" >&2; exit 1; }
echo "bench: results in $out"
