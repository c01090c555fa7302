# Shared set-up of run.sh, test.sh, bench.sh and sanitize.sh: installs the Debian
# packages that are missing (scripts/packages.sh), then configures and builds
# BUILD_TARGETS (everything when unset), or, when the caller sets TESTS_CHOSEN_BY to its
# ctest arguments and they leave some test out, only what the tests they choose need.
# Sourced, not run.
set -euo pipefail

ROOT="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
BUILD="${BUILD_DIR:-$ROOT/build}"
source "$ROOT/scripts/packages.sh"

configure_build_tree() {
    # Configure once; after that the build itself re-runs CMake when a CMakeLists or
    # the list of sources and forms changes.
    if [ ! -f "$BUILD/build.ninja" ]; then
        echo "Configuring $BUILD"
        cmake -S "$ROOT" -B "$BUILD" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo ${CONFIGURE_ARGS:-} >/dev/null
    fi
}

# Builds the given targets, or everything when none is given. With BUILD_DRY_RUN set it
# prints the commands a build from scratch of those targets runs and stops (the checks
# of what ./run.sh and ./sanitize.sh -R build: scripts/run-builds-no-tests.sh,
# scripts/sanitize-builds-chosen.sh).
build_targets() {
    if [ -n "${BUILD_DRY_RUN:-}" ]; then
        ninja -C "$BUILD" -t commands "${@:-all}"
        exit 0
    fi
    local jobs="${BUILD_JOBS:-$(nproc)}"
    local targets=()
    [ $# -gt 0 ] && targets=(--target "$@")
    # The release tree the package is made from builds with as many jobs.
    export CMAKE_BUILD_PARALLEL_LEVEL="$jobs"
    echo "Building ${*:-everything} in $BUILD, $jobs jobs at a time (the first build takes" \
        "minutes, later ones only what changed)"
    cmake --build "$BUILD" "${targets[@]}" --parallel "$jobs"
}

# The files of this build that the tests ctest would run with the given arguments start
# (each test's program, or the one it runs again, as the gallery's second suite does),
# one a line, or "ALL" when the arguments leave no test out. A test's program brings
# what it needs at run time with it: the program, shipped files, pictures, probe and shim
# are its dependencies (tests/CMakeLists.txt).
files_of_chosen_tests() {
    local listed="$BUILD/chosen-tests"
    mkdir -p "$listed"
    (cd "$BUILD" && ctest -N --show-only=json-v1) >"$listed/all.json" || return
    (cd "$BUILD" && ctest -N --show-only=json-v1 "$@") >"$listed/chosen.json" || return
    cmake -DBUILD="$BUILD" -DCHOSEN="$listed/chosen.json" -DALL="$listed/all.json" \
        -DOUT="$listed/files" -P "$ROOT/scripts/chosen-test-files.cmake" || return
    local file made
    while IFS= read -r file; do
        [ -z "$file" ] && continue
        # Only what the build makes: a test's own folders are named there too. (The
        # answer is read whole: a reader that stops early would end ninja by SIGPIPE.)
        made="$(ninja -C "$BUILD" -t query "$file" 2>/dev/null || true)"
        if [ "$file" = ALL ] || grep -q '^  input:' <<<"$made"; then
            echo "$file"
        fi
    done <"$listed/files"
}

install_missing_packages
configure_build_tree
if [ -n "${TESTS_CHOSEN_BY[*]:+chosen}" ]; then
    chosen_list="$(files_of_chosen_tests "${TESTS_CHOSEN_BY[@]}")"
    mapfile -t chosen_files <<<"$chosen_list"
    [ -z "$chosen_list" ] && chosen_files=()
    if [ "${chosen_files[*]:-}" = ALL ]; then
        build_targets
    elif [ ${#chosen_files[@]} -gt 0 ]; then
        build_targets "${chosen_files[@]}"
    else
        # A script or a probe builds what it needs itself.
        echo "The tests chosen run no program of this build: nothing to build first"
        if [ -n "${BUILD_DRY_RUN:-}" ]; then exit 0; fi
    fi
else
    build_targets ${BUILD_TARGETS[@]+"${BUILD_TARGETS[@]}"}
fi
