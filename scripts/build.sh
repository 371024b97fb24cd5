#!/usr/bin/env bash
# usage: scripts/build.sh [PRESET [CMAKE-ARGS...]]
# Installs what is missing, then configures and builds one preset (default: "default"), passing
# CMAKE-ARGS to the configure step. MERIX_JOBS sets the parallel jobs (default: every core).
set -euo pipefail
root="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
preset="${1:-default}"
shift $(($# > 0 ? 1 : 0))
"$root/scripts/install-deps.sh"
cd "$root"
cmake --preset "$preset" "$@" >/dev/null
cmake --build --preset "$preset" -j "${MERIX_JOBS:-$(nproc)}"
