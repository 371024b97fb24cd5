#!/usr/bin/env bash
# screenshots.sh [FOLDER]
# Builds Z4-MERIX and photographs it on a virtual display with the CJK font, on the bundled
# simulator: the main window on-line, each dialog a user reaches from it (About, file operations,
# I/O, and the I/O dialog with the panels of each input function), the run-mode dialog of a
# start-up without a module and the off-line window after it; then the pulse profile dialog in
# each run mode and the PWM dialog, opened on a sample record by tests/pulse's pulse_dialog_shots.
# Writes PNG files to FOLDER (default docs/images, the pictures of docs/user-guide.md).
set -euo pipefail
root="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
"$root/scripts/build.sh" default >/dev/null
out="${1:-$root/docs/images}"
"$root/scripts/with-display.sh" /usr/bin/python3 "$root/scripts/screenshots.py" \
    --bin "$root/build/default/bin" --out "$out"
exec "$root/scripts/with-display.sh" "$root/build/default/bin/pulse_dialog_shots" "$out"
