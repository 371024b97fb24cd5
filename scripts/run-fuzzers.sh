#!/usr/bin/env bash
# usage: scripts/run-fuzzers.sh [--keep] [SECONDS [TARGET...]]
# Runs each built fuzz target (build/fuzz/bin/fuzz_*, or the named ones: config_text, ...) for
# SECONDS (default 20) from its hand-written seeds (fuzz/seeds/NAME) and the corpus that earlier
# campaigns kept (fuzz/corpus/NAME); fails on the first crash, leak, timeout or sanitizer report,
# leaving the input in build/fuzz/artifacts/. The run works on a copy, so the tree is not changed;
# --keep, for a long campaign, merges what it found back into fuzz/corpus/NAME, minimised with
# libFuzzer's -merge=1 to the inputs that reach code the seeds do not.
set -euo pipefail
root="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
keep=0
if [ "${1:-}" = "--keep" ]; then
    keep=1
    shift
fi
seconds="${1:-20}"
shift $(($# > 0 ? 1 : 0))
bin="$root/build/fuzz/bin"
targets=()
if [ $# -gt 0 ]; then
    for name; do targets+=("$bin/fuzz_$name"); done
else
    shopt -s nullglob
    targets=("$bin"/fuzz_*)
fi
[ ${#targets[@]} -gt 0 ] || { echo "no fuzz targets built (scripts/build.sh fuzz)"; exit 0; }
work="$(mktemp -d)"
artifacts="$root/build/fuzz/artifacts"
mkdir -p "$artifacts"
trap 'rm -rf "$work"' EXIT
for target in "${targets[@]}"; do
    [ -x "$target" ] || { echo "not built: $target"; exit 1; }
    name="$(basename "$target")"
    name="${name#fuzz_}"
    seeds="$root/fuzz/seeds/$name"
    kept="$root/fuzz/corpus/$name"
    corpus="$work/$name"
    mkdir -p "$corpus"
    for folder in "$seeds" "$kept"; do
        [ -d "$folder" ] && cp -r "$folder"/. "$corpus"/
    done
    echo "fuzzing $name for ${seconds}s from $(ls "$corpus" | wc -l) inputs"
    "$target" -max_total_time="$seconds" -timeout=10 -rss_limit_mb=2048 -print_final_stats=0 \
        -artifact_prefix="$artifacts/" "$corpus" >"$work/$name.log" 2>&1 ||
        { tail -n 60 "$work/$name.log"; echo "FAILED: $name"; exit 1; }
    if [ $keep -eq 1 ]; then
        # The merge keeps the seeds it starts from and adds only inputs that reach code they do not
        # (edges only, not hit counts: that keeps the tree's corpus small); what it added beyond
        # the seeds becomes the kept corpus.
        merged="$work/$name.merged"
        mkdir -p "$merged"
        [ -d "$seeds" ] && cp -r "$seeds"/. "$merged"/
        "$target" -merge=1 -use_counters=0 "$merged" "$corpus" >"$work/$name.merge.log" 2>&1 ||
            { tail -n 20 "$work/$name.merge.log"; echo "FAILED: merging $name"; exit 1; }
        rm -rf "$kept"
        mkdir -p "$kept"
        if [ -d "$seeds" ]; then
            for input in "$merged"/*; do
                [ -e "$seeds/$(basename "$input")" ] || cp "$input" "$kept"/
            done
        else
            cp -r "$merged"/. "$kept"/
        fi
        echo "kept $(ls "$kept" | wc -l) inputs ($(cat "$kept"/* 2>/dev/null | wc -c) bytes) in fuzz/corpus/$name"
    fi
done
echo "all fuzz targets ran clean"
