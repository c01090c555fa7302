#!/usr/bin/env bash
# Installs what is missing, builds the benchmark, and prints start-up, leaving, memory and
# device-link figures of the application next to a bare QWidget program. Takes
# about a minute; never run by ./test.sh.
BUILD_TARGETS=(varndel_bench)
source "$(dirname "$0")/scripts/setup.sh"

# Under a real X server (Xvfb) as well as offscreen; the runner starts both kinds.
# -noreset: like a desktop, the server does not restart each time its last client
# leaves, which would charge every program the restart.
xvfb-run -a -s "-screen 0 1920x1080x24 -noreset" "$BUILD/bin/varndel_bench" "$@"
