#!/usr/bin/env bash
# Installs what is missing, builds, and runs every test headless through ctest.
# Each test runs with data, settings, runtime and temp folders of its own under
# build/testhome (see tests/in-own-folders.sh), started empty.
# Fonts that desktops commonly have (printing and image tools pull them in): the gallery
# checks that the window looks the same beside them.
EXTRA_PACKAGES="fonts-droid-fallback fonts-urw-base35 gsfonts"
source "$(dirname "$0")/scripts/setup.sh"

export QT_QPA_PLATFORM=offscreen
rm -rf "$BUILD/testhome" "$BUILD/test-home"
cd "$BUILD"
ctest --output-on-failure --no-tests=error -j "${BUILD_JOBS:-$(nproc)}" "$@"
