#!/usr/bin/env bash
# Installs what is missing, builds, and runs every test headless through ctest.
source "$(dirname "$0")/scripts/setup.sh"

export QT_QPA_PLATFORM=offscreen
export XDG_CONFIG_HOME="$BUILD/test-home/config"
export XDG_DATA_HOME="$BUILD/test-home/data"
# Every run starts from empty data and settings folders, as on a fresh machine.
rm -rf "$BUILD/testhome" "$BUILD/test-home"
cd "$BUILD"
ctest --output-on-failure --no-tests=error -j "${BUILD_JOBS:-$(nproc)}" "$@"
