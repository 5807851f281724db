#!/usr/bin/env bash
# Runs every libFuzzer target in <build-dir>/fuzz for a few seconds each, from its seed corpus
# when one is checked in (fuzz/corpus/<target>/). Usage: fuzz-smoke.sh <build-dir> <seconds>
set -euo pipefail
dir=${1:-build/fuzz}; secs=${2:-5}
root=$(cd "$(dirname "$0")/.." && pwd)
shopt -s nullglob
found=0
for f in "$dir"/fuzz/fuzz_*; do
  [ -x "$f" ] || continue
  found=1
  name=$(basename "$f")
  work=$(mktemp -d)
  seeds=()
  [ -d "$root/fuzz/corpus/$name" ] && seeds=("$root/fuzz/corpus/$name")
  echo "fuzz: $name for ${secs}s"
  "$f" -max_total_time="$secs" -print_final_stats=0 "$work" "${seeds[@]}" >"$work.log" 2>&1 || {
    tail -50 "$work.log"; echo "fuzz: $name FAILED"; exit 1; }
  rm -rf "$work" "$work.log"
done
[ $found = 1 ] || echo "fuzz: no targets built"
