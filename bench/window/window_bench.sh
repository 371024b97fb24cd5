#!/usr/bin/env bash
# window_bench.sh [--before FOLDER] [--english] [--runs N] [--idle SECONDS] [--openings N] ...
# Start-up to first pixels (from outside and inside), peak memory, idle CPU and system calls of
# Z4-MERIX beside an empty Qt Widgets dialog, and opening the I/O dialog and a pick in it from
# outside beside an empty dialog's, on a virtual display against the bundled simulator. Builds
# what it measures (preset default). --before FOLDER runs another build's Z4-MERIX beside it
# (a copy of an older build/default/bin). Pin it to idle cores with taskset where you can:
#   taskset -c 2,3 bench/window/window_bench.sh --before /tmp/old-bin
set -euo pipefail
root="$(cd "$(dirname "${BASH_SOURCE[0]}")/../.." && pwd)"
cd "$root"
cmake --build --preset default -j 4 >/dev/null
exec "$root/scripts/with-display.sh" /usr/bin/python3 "$root/bench/window/window_bench.py" \
    --bin "$root/build/default/bin" "$@"
