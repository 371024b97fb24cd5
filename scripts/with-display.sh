#!/usr/bin/env bash
# with-display.sh CMD [ARGS...]
# Runs CMD on a private virtual desktop and exits with its status: an Xvfb display on a free
# number (guarded by a fresh cookie), a D-Bus session bus of its own, the accessibility bus of
# at-spi2-core on it, and Qt's accessibility bridge switched on, so that CMD can start the program
# and read it as a screen reader would. Everything started here is ended when CMD ends.
#   WITH_DISPLAY_SCREEN  screen geometry (default 1280x1024x24)
set -euo pipefail
[ $# -gt 0 ] || { echo "usage: $(basename "$0") CMD [ARGS...]" >&2; exit 2; }

session="$(mktemp -d "${TMPDIR:-/tmp}/merix-display.XXXXXX")"
daemons=()
cleanup() {
    local pid
    # Each daemon leads its own process group, which holds what it spawned (the accessibility
    # bus and its registry): end the groups, newest first.
    for ((i = ${#daemons[@]} - 1; i >= 0; i--)); do
        pid="${daemons[i]}"
        kill -TERM -- "-$pid" 2>/dev/null || true
    done
    for pid in "${daemons[@]}"; do
        for _ in $(seq 50); do kill -0 "$pid" 2>/dev/null || break; sleep 0.1; done
        kill -KILL -- "-$pid" 2>/dev/null || true
    done
    rm -rf "$session"
}
trap cleanup EXIT
trap 'exit 130' INT TERM

fail() {
    echo "with-display: $*" >&2
    for log in "$session"/*.log; do [ -s "$log" ] && { echo "--- $log" >&2; tail -n 20 "$log" >&2; }; done
    exit 1
}
# wait_for SECONDS TEST...: polls TEST every 50 ms.
wait_for() {
    local limit=$(($1 * 20)); shift
    for ((n = 0; n < limit; n++)); do "$@" && return 0; sleep 0.05; done
    return 1
}
non_empty() { [ -s "$1" ]; }

# X server: it picks a free display number and writes it to descriptor 3 once it accepts clients.
cookie="$(od -An -N16 -tx1 /dev/urandom | tr -d ' \n')"
export XAUTHORITY="$session/Xauthority"
touch "$session/server.auth" "$XAUTHORITY"
xauth -q -f "$session/server.auth" add :0 MIT-MAGIC-COOKIE-1 "$cookie"
setsid Xvfb -displayfd 3 -auth "$session/server.auth" -nolisten tcp -noreset \
    -screen 0 "${WITH_DISPLAY_SCREEN:-1280x1024x24}" 3>"$session/display" 2>"$session/xvfb.log" &
daemons+=($!)
wait_for 20 non_empty "$session/display" || fail "Xvfb did not start"
export DISPLAY=":$(tr -d ' \n' <"$session/display")"
xauth -q -f "$XAUTHORITY" add "$DISPLAY" MIT-MAGIC-COOKIE-1 "$cookie"

# Session bus, then the accessibility bus launcher on it (it starts the accessibility bus and
# its registry and answers org.a11y.Bus.GetAddress for Qt and the client).
setsid dbus-daemon --session --nofork --address="unix:path=$session/bus" \
    --print-address=3 3>"$session/bus-address" 2>"$session/dbus.log" &
daemons+=($!)
wait_for 20 non_empty "$session/bus-address" || fail "the session bus did not start"
export DBUS_SESSION_BUS_ADDRESS="$(head -n 1 "$session/bus-address")"

setsid /usr/libexec/at-spi-bus-launcher --launch-immediately >"$session/atspi.log" 2>&1 &
daemons+=($!)
a11y_bus_ready() {  # asks the bus itself, so that no second launcher is activated
    dbus-send --session --print-reply --dest=org.freedesktop.DBus /org/freedesktop/DBus \
        org.freedesktop.DBus.NameHasOwner string:org.a11y.Bus 2>/dev/null | grep -q 'boolean true'
}
wait_for 20 a11y_bus_ready || fail "the accessibility bus did not start"

# Should this script be killed without running its trap (a test runner's timeout), a watchdog
# ends the daemons and removes the session folder once the script is gone.
setsid bash -c 'while kill -0 "$1" 2>/dev/null; do sleep 0.5; done
    folder="$2"; shift 2; for group; do kill -TERM -- "-$group" 2>/dev/null; done; rm -rf "$folder"' \
    watchdog "$$" "$session" "${daemons[@]}" >/dev/null 2>&1 &
daemons+=($!)

# What CMD sees: the virtual display, Qt on X11 with its accessibility bridge on, UTF-8 texts.
unset WAYLAND_DISPLAY
export QT_QPA_PLATFORM=xcb QT_ACCESSIBILITY=1 QT_LINUX_ACCESSIBILITY_ALWAYS_ON=1
case "${LANG:-}" in "" | C | POSIX) export LANG=C.UTF-8 ;; esac

set +e
"$@"
status=$?
set -e
exit "$status"
