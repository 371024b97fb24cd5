#!/usr/bin/env bash
# screenshots.sh [FOLDER]
# Builds Z4-MERIX and photographs it on a virtual display with the CJK font, on the bundled
# simulator: the main window on-line, its context menu, the About box, the file operation dialog,
# the I/O dialog with the panels of each input function, the list of differences, the change
# journal, the open dialog's recent files, the comparison with a file, a write's progress, the
# history of writes and reads, the pulse profile dialog in each run mode and the PWM dialog
# (opened from the I/O dialog on a sample configuration), the run-mode dialog of a start-up
# without a module and the off-line window after it, the comparison before a write, the server's
# link chooser of a start-up with three links; the main window, the I/O dialog and the pulse
# profile dialog in English (chosen by a user's own settings file), the main window under the
# dark style Adwaita-Dark, and the accessibility names of the I/O dialog as the accessibility bus
# reports them.
# Writes PNG files to FOLDER (default docs/images, the pictures of docs/user-guide.md).
set -euo pipefail
root="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
"$root/scripts/build.sh" default >/dev/null
exec "$root/scripts/with-display.sh" /usr/bin/python3 "$root/scripts/screenshots.py" \
    --bin "$root/build/default/bin" --out "${1:-$root/docs/images}"
