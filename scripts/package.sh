#!/usr/bin/env bash
# Builds the Debian package of Z4-MERIX (preset default), checks it with lintian (no error, no
# warning beyond the overrides the package ships) and prints its path.
set -euo pipefail
root="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
"$root/scripts/build.sh" default >/dev/null
cd "$root/build/default"
cpack --config CPackConfig.cmake -B packages >/dev/null
deb="$(ls -t "$root"/build/default/packages/z4-merix_*.deb | head -n 1)"
if command -v lintian >/dev/null; then
    lintian --fail-on error,warning "$deb" >&2
fi
echo "$deb"
