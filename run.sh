#!/usr/bin/env bash
# Installs what is missing, builds the program, and starts the application with the simulated
# receiver and mouse plugged in; `./run.sh --scenario NAME` (or SCENARIO=NAME) starts it
# on the scenario scenarios/NAME.json instead. Other arguments go to the
# application.
#
# Without a display it runs its copy under a private X server with data, settings,
# runtime and temp folders of its own (so it never meets a copy the user has
# open), saves a picture of the main window as build/main-window.png (for a
# scenario build/main-window-NAME.png) and ends. It fails when no picture was made.
SCENARIO_NAME="${SCENARIO:-}"
SCENARIO_ASKED="${SCENARIO:+1}"
if [ "${1:-}" = "--scenario" ]; then
    SCENARIO_NAME="${2:-}"
    SCENARIO_ASKED=1
    shift $(( $# < 2 ? $# : 2 ))
fi
# Only what the program needs to start: itself, its device library, shipped files and
# pictures (its own dependencies), and the scenarios when one is asked for. The tests,
# fuzz targets and benchmark are left to ./test.sh.
BUILD_TARGETS=(VarndelDriver)
[ -n "$SCENARIO_ASKED" ] && BUILD_TARGETS+=(scenarios)
source "$(dirname "$0")/scripts/setup.sh"

APP="$BUILD/bin/VarndelDriver"
SHOT="$BUILD/main-window.png"
if [ -n "$SCENARIO_ASKED" ]; then
    scenario_file="$BUILD/scenarios/$SCENARIO_NAME.json"
    if [ -z "$SCENARIO_NAME" ] || [[ "$SCENARIO_NAME" == */* ]] || [ ! -f "$scenario_file" ]; then
        echo "run.sh: no scenario \"$SCENARIO_NAME\"; there are:" >&2
        for f in "$BUILD"/scenarios/*.json; do echo "    $(basename "$f" .json)" >&2; done
        exit 2
    fi
    export VARNDEL_SIM_SCENARIO="$scenario_file"
    SHOT="$BUILD/main-window-$SCENARIO_NAME.png"
fi
if [ -n "${DISPLAY:-}${WAYLAND_DISPLAY:-}" ]; then
    exec "$APP" "$@"
fi

HOME_DIR="$(mktemp -d "${TMPDIR:-/tmp}/varndel-run.XXXXXX")"
XVFB_PID=""
cleanup() {
    [ -n "$XVFB_PID" ] && kill "$XVFB_PID" 2>/dev/null && wait "$XVFB_PID" 2>/dev/null
    rm -rf "$HOME_DIR"
}
trap cleanup EXIT
mkdir -p "$HOME_DIR/data" "$HOME_DIR/config" "$HOME_DIR/runtime" "$HOME_DIR/tmp"
chmod 700 "$HOME_DIR/runtime"
rm -f "$SHOT"

# The server picks a free display number itself and writes it to fd 3.
Xvfb -displayfd 3 -screen 0 1920x1080x24 -nolisten tcp 3>"$HOME_DIR/display" 2>"$HOME_DIR/xvfb.log" &
XVFB_PID=$!
for _ in $(seq 100); do
    [ -s "$HOME_DIR/display" ] && break
    kill -0 "$XVFB_PID" 2>/dev/null || break
    sleep 0.1
done
if [ ! -s "$HOME_DIR/display" ]; then
    echo "run.sh: the virtual X server did not start:" >&2
    cat "$HOME_DIR/xvfb.log" >&2
    exit 1
fi

echo "No display: running on a virtual screen, picture in $SHOT"
status=0
DISPLAY=":$(head -n1 "$HOME_DIR/display")" HOME="$HOME_DIR" XDG_DATA_HOME="$HOME_DIR/data" \
    XDG_CONFIG_HOME="$HOME_DIR/config" XDG_RUNTIME_DIR="$HOME_DIR/runtime" TMPDIR="$HOME_DIR/tmp" \
    VARNDEL_SCREENSHOT="$SHOT" VARNDEL_QUIT_AFTER_SCREENSHOT=1 VARNDEL_AUTO_ANSWER=accept \
    timeout 120 "$APP" "$@" || status=$?
if [ ! -s "$SHOT" ]; then
    echo "run.sh: no picture of the main window was made (exit status $status)" >&2
    exit 1
fi
exit "$status"
