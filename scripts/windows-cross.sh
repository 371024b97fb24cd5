#!/usr/bin/env bash
# Cross-builds wrensetup, the file replacement helper and their tests for Windows with MinGW-w64
# and runs them under Wine, in a private Wine prefix inside the build folder: the scenario table
# against Wine's registry and profile functions, the file replacement through the platform's
# replace call, then wrensetup.exe itself, checked with `reg query` and the INI file it wrote.
# usage: scripts/windows-cross.sh [CMAKE-ARGS...]  (passed to the configure step)
set -euo pipefail
root="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
build="${WINDOWS_BUILD_DIR:-$root/build/windows}"

"$root/scripts/install-deps.sh"
cmake -S "$root/tests/wrensetup/windows" -B "$build" -G Ninja \
    -DCMAKE_TOOLCHAIN_FILE="$root/cmake/mingw-w64.cmake" -DCMAKE_BUILD_TYPE=Release "$@" >/dev/null
cmake --build "$build" -j "${MERIX_JOBS:-$(nproc)}"

export WINEPREFIX="$build/wineprefix" WINEARCH=win64 WINEDEBUG=-all
export WINEDLLOVERRIDES="mscoree,mshtml="  # no Mono or Gecko installer
unset DISPLAY WAYLAND_DISPLAY
trap 'timeout 30 wineserver -k 2>/dev/null || true' EXIT

echo "built in ${SECONDS}s; preparing the Wine prefix"
timeout 180 wineboot -i >/dev/null 2>&1
timeout 60 wineserver -w || true

echo "prefix ready at ${SECONDS}s; running the Windows tests under Wine"
timeout 180 wine "$build/bin/wrensetup_win_tests.exe" --gtest_brief=1
timeout 180 wine "$build/bin/files_win_tests.exe" --gtest_brief=1

# wrensetup.exe itself. Wine joins the words with single blanks into the raw command line.
fail() { echo "FAILED: $*" >&2; exit 1; }
key='HKLM\SOFTWARE\Vantor Engineering, Inc.\ZELTools'
evidence="$build/evidence"
rm -rf "$evidence" && mkdir -p "$evidence"
ini_unix="$evidence/kt500.ini"
ini_windows="Z:${ini_unix//\//\\}"
wrensetup() { timeout 60 wine "$build/bin/wrensetup.exe" "$@"; }

timeout 60 wine reg delete 'HKLM\SOFTWARE\Vantor Engineering, Inc.' /f >/dev/null 2>&1 || true
wrensetup '/installMERIX' 'Studio' '2;;2.0;;C:\MERIX\Studio2.exe' || fail "install MERIX Studio 2"
wrensetup '/installNotes;;1;;C:\Notes\notes.exe' || fail "install Notes"
wrensetup '/installDrop;;;;C:\drop.exe' || fail "install Drop"
wrensetup '/uninstallDrop;;' || fail "uninstall Drop"
wrensetup "/writeKT500$ini_windows" || fail "writeKT500"
if output="$(wrensetup '/bogus')"; then fail "no option accepted"; fi
[ -n "$output" ] || fail "no message for an invalid command line"
# Redirected output is in the ANSI code page: GBK for a Chinese locale.
gbk="$(LC_ALL=zh_CN.UTF-8 wrensetup '/bogus' | od -An -tx1 | tr -d ' \n')" || true
[ "$gbk" = "c3fcc1eed0d0ceded0a70a" ] || fail "message not in the ANSI code page: $gbk"

query="$(timeout 60 wine reg query "$key" | tr -d '\r')"
echo "$query"
expect_value() {
    grep -qxF "    $1    REG_SZ    $2" <<<"$query" || fail "value $1 is not \"$2\""
}
expect_value a 'MERIX Studio 2;;2.0;;C:\MERIX\Studio2.exe'
expect_value b 'Notes;;1;;C:\Notes\notes.exe'
expect_value InstallList ab
expect_value NextInstall c
! grep -q '^    c    ' <<<"$query" || fail "entry c still there"

expected_ini='[UTILITIES]
MERIX ST 2 - Kestrel PLC=0,C:\MERIX\Studio2.exe<:>/link_kt
MERIX ST 2 - NBX + SoftCtl=0,C:\MERIX\Studio2.exe<:>/link_vtr_ether
MERIX ST 2 - SBX=0,C:\MERIX\Studio2.exe<:>/link_vtr_serial
MERIX ST 2 - Offline=0,C:\MERIX\Studio2.exe<:>/link_offline
Notes=0,C:\Notes\notes.exe'
[ -f "$ini_unix" ] || fail "no INI file written"
cat "$ini_unix"
[ "$(tr -d '\r' <"$ini_unix")" = "$expected_ini" ] || fail "INI file differs"
echo "wrensetup for Windows: all checks passed (${SECONDS}s)"
