# Shared set-up of run.sh, test.sh, bench.sh and sanitize.sh: installs the Debian
# packages that are missing (scripts/packages.sh), then configures and builds
# BUILD_TARGETS (everything when unset). Sourced, not run.
set -euo pipefail

ROOT="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
BUILD="${BUILD_DIR:-$ROOT/build}"
source "$ROOT/scripts/packages.sh"

# Builds the given targets, or everything when none is given. With BUILD_DRY_RUN set it
# configures, prints the commands a build from scratch of those targets runs and stops
# (the check that ./run.sh builds no test: scripts/run-builds-no-tests.sh).
configure_and_build() {
    # Configure once; after that the build itself re-runs CMake when a CMakeLists or
    # the list of sources and forms changes.
    if [ ! -f "$BUILD/build.ninja" ]; then
        echo "Configuring $BUILD"
        cmake -S "$ROOT" -B "$BUILD" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo ${CONFIGURE_ARGS:-} >/dev/null
    fi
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

install_missing_packages
configure_and_build ${BUILD_TARGETS[@]+"${BUILD_TARGETS[@]}"}
