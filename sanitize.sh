#!/usr/bin/env bash
# Builds everything with AddressSanitizer and UndefinedBehaviorSanitizer in build-asan
# and runs every test there. Leaks inside Qt's own libraries are suppressed
# (tests/sanitize/lsan.supp); a leak in the project's code fails its test.
# Extra args go to ctest, as with ./test.sh.
ROOT="$(cd "$(dirname "$0")" && pwd)"
export BUILD_DIR="${BUILD_DIR:-$ROOT/build-asan}"
export CONFIGURE_ARGS="-DVARNDEL_SANITIZE=ON"
# Build tools (the picture renderer) are built with the sanitizers too; their leaks
# at exit are not what this run looks for.
ASAN_OPTIONS=detect_leaks=0 source "$ROOT/scripts/setup.sh"

export QT_QPA_PLATFORM=offscreen
export ASAN_OPTIONS="detect_leaks=1"
export LSAN_OPTIONS="suppressions=$ROOT/tests/sanitize/lsan.supp:print_suppressions=0"
rm -rf "$BUILD/testhome" "$BUILD/test-home"
cd "$BUILD"
ctest --output-on-failure --no-tests=error -j "${BUILD_JOBS:-$(nproc)}" "$@"
