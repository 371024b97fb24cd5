#!/usr/bin/env bash
# Runs every built fuzz target for SECONDS each (default 20); fails on the first crash or report.
set -euo pipefail
root="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
seconds="${1:-20}"
bin="$root/build/fuzz/bin"
shopt -s nullglob
targets=("$bin"/fuzz_*)
[ ${#targets[@]} -gt 0 ] || { echo "no fuzz targets built"; exit 0; }
work="$(mktemp -d)"
trap 'rm -rf "$work"' EXIT
for target in "${targets[@]}"; do
    name="$(basename "$target")"
    corpus="$work/$name"
    mkdir -p "$corpus"
    seeds="$root/fuzz/seeds/${name#fuzz_}"
    [ -d "$seeds" ] && cp -r "$seeds"/. "$corpus"/
    echo "fuzzing $name for ${seeds:+seeded }${seconds}s"
    "$target" -max_total_time="$seconds" -timeout=10 -rss_limit_mb=2048 -print_final_stats=0 \
        "$corpus" >"$work/$name.log" 2>&1 || { tail -n 60 "$work/$name.log"; echo "FAILED: $name"; exit 1; }
done
echo "all fuzz targets ran clean"
