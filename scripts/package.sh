#!/usr/bin/env bash
# Builds the Debian package of Z4-MERIX (preset default) and prints its path.
set -euo pipefail
root="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
"$root/scripts/build.sh" default >/dev/null
cd "$root/build/default"
cpack --config CPackConfig.cmake -B packages >/dev/null
ls -t "$root"/build/default/packages/z4-merix_*.deb | head -n 1
