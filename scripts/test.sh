#!/usr/bin/env bash
# usage: scripts/test.sh
# The CI run, stage by stage, each timed: the format check; the release build with warnings as
# errors and every test; the sanitized build and every test under it (any report fails); the
# standard C++ parts built once without Qt (the linker proves they need none); the Windows build
# of wrensetup under Wine; each fuzz target for FUZZ_SECONDS (default 20) from the tree's corpus.
# MERIX_JOBS: parallel build jobs, MERIX_TEST_JOBS: parallel tests (both default to every core).
set -euo pipefail
root="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
cd "$root"
jobs="${MERIX_TEST_JOBS:-$(nproc)}"
times=()
current=""
started=0
trap 'status=$?; [ $status -eq 0 ] || echo "=== FAILED: $current after $((SECONDS - started)) s"' EXIT
# Not inside a condition, so that errexit holds in the stage's own commands.
stage() {
    current="$1"
    started=$SECONDS
    shift
    echo "=== $current"
    "$@"
    times+=("$(printf '%-8s %5d s' "$current" $((SECONDS - started)))")
    echo "=== $current: $((SECONDS - started)) s"
}
release() {
    scripts/build.sh default -DMERIX_WERROR=ON
    ctest --preset default -j "$jobs"
}
sanitized() {
    scripts/build.sh asan -DMERIX_WERROR=ON
    ctest --preset asan -j "$jobs"
}
fuzz() {
    scripts/build.sh fuzz -DMERIX_WERROR=ON
    scripts/run-fuzzers.sh "${FUZZ_SECONDS:-20}"
}
scripts/install-deps.sh  # clang-format too, which the first stage needs
stage format scripts/check-format.sh
stage release release
stage asan sanitized
stage pure scripts/build.sh pure -DMERIX_WERROR=ON
stage windows scripts/windows-cross.sh -DMERIX_WERROR=ON
stage fuzz fuzz
printf '%s\n' "=== all stages passed in $SECONDS s on $(nproc) cores:" "${times[@]}"
