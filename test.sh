#!/usr/bin/env bash
# Installs what is missing, builds, and runs every test headless through ctest.
# Each test runs with data, settings, runtime and temp folders of its own under
# build/testhome (see tests/in-own-folders.sh), started empty.
source "$(dirname "$0")/scripts/setup.sh"

export QT_QPA_PLATFORM=offscreen
rm -rf "$BUILD/testhome" "$BUILD/test-home"
cd "$BUILD"
ctest --output-on-failure --no-tests=error -j "${BUILD_JOBS:-$(nproc)}" "$@"
