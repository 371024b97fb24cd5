#!/usr/bin/env bash
# Builds everything and runs every test, builds the standard C++ parts once without Qt (so the
# linker proves they need none), then runs each fuzz target for a bounded time.
set -euo pipefail
root="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
"$root/scripts/build.sh" default
cd "$root"
ctest --preset default -j "$(nproc)"
"$root/scripts/build.sh" pure
"$root/scripts/windows-cross.sh"
"$root/scripts/build.sh" fuzz
"$root/scripts/run-fuzzers.sh" "${FUZZ_SECONDS:-20}"
