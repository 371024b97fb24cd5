#!/usr/bin/env bash
# Builds and starts the program on its embedded default configuration.
set -euo pipefail
root="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
"$root/scripts/build.sh" default
bin="$root/build/default/bin"
if [ -x "$bin/Z4-MERIX" ]; then
    exec "$bin/Z4-MERIX" "$@"
fi
# Until the window lands: the start configuration, its module image, and the PLC that the bundled
# simulator presents (merixcfg starts ferrum next to it when no server is running).
echo "== start configuration"
"$bin/merixcfg" show --defaults
echo "== module image written to a running PLC"
"$bin/merixcfg" image --defaults --running
echo "== PLC on the bundled simulator"
exec "$bin/merixcfg" plc status
