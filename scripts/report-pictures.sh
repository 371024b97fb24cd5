#!/usr/bin/env bash
# report-pictures.sh [FOLDER]
# The commissioning report's pictures of docs/user-guide.md from the current build: a sample
# configuration (input A counting, OUT0 a pulse channel in auto run, OUT2 PWM) written to a
# private simulator, its report made with --plc, the first and the last page rendered by pdftoppm.
# Writes report-page.png and report-preview.png to FOLDER (default docs/images).
set -euo pipefail
root="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
out="${1:-$root/docs/images}"
bin="$root/build/default/bin"
"$root/scripts/build.sh" default >/dev/null
work="$(mktemp -d)"
export FERRUM_ENDPOINT="report-pictures-$$" XDG_STATE_HOME="$work/state" QT_QPA_PLATFORM=offscreen
unset FERRUM_STATE_DIR
printf '[link Press 1]\ntype = 90\nmode = RUN\n' >"$work/links.ini"
"$bin/ferrum" --config "$work/links.ini" --no-chooser 2>/dev/null &
server=$!
trap 'kill $server 2>/dev/null; rm -rf "$work"' EXIT
for _ in $(seq 50); do "$bin/ferrum" ctl status >/dev/null 2>&1 && break; sleep 0.1; done
cd "$work"  # the report names the file as given
sed -e 's/AOutputMode=0;/AOutputMode=1;/' -e 's/AInputMode=0;/AInputMode=1;/' \
    -e 's/A Location Position=0;/A Location Position=30000;/' -e 's/COutputMode=0;/COutputMode=4;/' \
    "$root/tests/config/data/start_values.txt" >press1.txt
"$bin/merixcfg" plc write --link 1 press1.txt 2>/dev/null
"$bin/merixcfg" report press1.txt --plc --link 1 --pdf report.pdf 2>/dev/null
pages=$(pdfinfo report.pdf | awk '/^Pages:/ {print $2}')
pdftoppm -r 70 -png -singlefile -f 1 -l 1 report.pdf "$out/report-page"
pdftoppm -r 70 -png -singlefile -f "$pages" -l "$pages" report.pdf "$out/report-preview"
"$bin/ferrum" ctl shutdown >/dev/null 2>&1 || true
