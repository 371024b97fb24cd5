#!/usr/bin/env bash
# window_bench.sh [--runs N] [--idle SECONDS] [--settle SECONDS]
# Start-up to first paint, peak memory and idle CPU of Z4-MERIX beside an empty Qt Widgets dialog,
# on a virtual display against the bundled simulator. Builds what it measures (preset default).
set -euo pipefail
root="$(cd "$(dirname "${BASH_SOURCE[0]}")/../.." && pwd)"
cd "$root"
cmake --build --preset default -j 4 >/dev/null
exec "$root/scripts/with-display.sh" /usr/bin/python3 "$root/bench/window/window_bench.py" \
    --bin "$root/build/default/bin" "$@"
