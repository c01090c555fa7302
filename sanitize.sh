#!/usr/bin/env bash
# Builds everything with AddressSanitizer and UndefinedBehaviorSanitizer in build-asan
# and runs every test there. Leaks inside Qt's own libraries are suppressed
# (tests/sanitize/lsan.supp); a leak in the project's code fails its test.
# `./sanitize.sh tsan` does the same with ThreadSanitizer in build-tsan; Qt is not built
# with it, so reports from inside Qt's own libraries are suppressed (tests/sanitize/tsan.supp).
# Extra args go to ctest, as with ./test.sh; when they leave some test out (-R NAME, say),
# only what the tests they choose need is built (scripts/setup.sh).
ROOT="$(cd "$(dirname "$0")" && pwd)"
SANITIZER=asan
if [ "${1:-}" = tsan ]; then
    SANITIZER=tsan
    shift
fi
TESTS_CHOSEN_BY=("$@")
if [ "$SANITIZER" = tsan ]; then
    export BUILD_DIR="${BUILD_DIR:-$ROOT/build-tsan}"
    export CONFIGURE_ARGS="-DVARNDEL_TSAN=ON"
    # Build tools (the picture renderer) carry it too; Qt's own threads in them are
    # not what this run looks for.
    TSAN_OPTIONS=report_bugs=0 source "$ROOT/scripts/setup.sh"
    # A report fails its test through the exit code, 66, which no test expects. The
    # tests get the same options from their ctest properties (CMakeLists.txt).
    export TSAN_OPTIONS="suppressions=$ROOT/tests/sanitize/tsan.supp:ignore_noninstrumented_modules=1:exitcode=66:second_deadlock_stack=1"
else
    export BUILD_DIR="${BUILD_DIR:-$ROOT/build-asan}"
    export CONFIGURE_ARGS="-DVARNDEL_SANITIZE=ON"
    # Build tools (the picture renderer) are built with the sanitizers too; their leaks
    # at exit are not what this run looks for.
    ASAN_OPTIONS=detect_leaks=0 source "$ROOT/scripts/setup.sh"
    # A report fails its test through the exit code, 66, which no test expects (the
    # defaults, 1 and 23, could pass for a child process's expected failure). The tests
    # get the same options from their ctest properties (CMakeLists.txt).
    export ASAN_OPTIONS="detect_leaks=1:exitcode=66"
    export LSAN_OPTIONS="suppressions=$ROOT/tests/sanitize/lsan.supp:print_suppressions=0:exitcode=66"
    export UBSAN_OPTIONS="halt_on_error=1:print_stacktrace=1:exitcode=66"
fi

export QT_QPA_PLATFORM=offscreen
rm -rf "$BUILD/testhome" "$BUILD/test-home"
cd "$BUILD"
ctest --output-on-failure --no-tests=error -j "${BUILD_JOBS:-$(nproc)}" "$@"
