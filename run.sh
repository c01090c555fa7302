#!/usr/bin/env bash
# Installs what is missing, builds, and starts the application with the
# simulated receiver and mouse plugged in. Without a display it runs under
# xvfb-run and saves a picture of the main window under the build folder.
source "$(dirname "$0")/scripts/setup.sh"

APP="$BUILD/bin/VarndelDriver"
if [ -n "${DISPLAY:-}${WAYLAND_DISPLAY:-}" ]; then
    exec "$APP" "$@"
fi
echo "No display: running under xvfb-run, screenshot in $BUILD/main-window.png"
VARNDEL_SCREENSHOT="$BUILD/main-window.png" VARNDEL_QUIT_AFTER_SCREENSHOT=1 \
    xvfb-run -a -s "-screen 0 1920x1080x24" "$APP" "$@"
