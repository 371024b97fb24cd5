#!/usr/bin/env bash
# Builds and starts the program on its embedded default configuration.
set -euo pipefail
root="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
"$root/scripts/build.sh" default
bin="$root/build/default/bin"
if [ -x "$bin/Z4-MERIX" ]; then
    exec "$bin/Z4-MERIX" "$@"
fi
# Until the window lands, show the start configuration and its module image.
"$bin/merixcfg" show --defaults
exec "$bin/merixcfg" image --defaults --running
