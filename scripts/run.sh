#!/usr/bin/env bash
# Builds and starts Z4-MERIX, which connects to the bundled simulator by itself. Without a display
# it runs on a virtual one and leaves a screenshot of its connected window.
set -euo pipefail
root="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
"$root/scripts/build.sh" default
bin="$root/build/default/bin"
if [ -x "$bin/Z4-MERIX" ]; then
    if [ -n "${DISPLAY:-}${WAYLAND_DISPLAY:-}" ]; then
        exec "$bin/Z4-MERIX" "$@"
    fi
    # No display: a virtual one, a screenshot of the connected window, and where it is.
    exec "$root/scripts/with-display.sh" /usr/bin/python3 "$root/scripts/run_headless.py" \
        --bin "$bin" --out "$root/build/default/Z4-MERIX.png" "$@"
fi
# Until the window lands: the start configuration, its module image, and the PLC that the bundled
# simulator presents (merixcfg starts ferrum next to it when no server is running).
echo "== start configuration"
"$bin/merixcfg" show --defaults
echo "== module image written to a running PLC"
"$bin/merixcfg" image --defaults --running
echo "== PLC on the bundled simulator"
exec "$bin/merixcfg" plc status
