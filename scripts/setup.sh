# Shared set-up of run.sh, test.sh and bench.sh: installs the Debian packages that are
# missing, then configures and builds BUILD_TARGETS (everything when unset). Sourced,
# not run.
set -euo pipefail

ROOT="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
BUILD="${BUILD_DIR:-$ROOT/build}"
PACKAGES=(cmake ninja-build g++ qtbase5-dev libqt5svg5-dev xvfb xauth fonts-wqy-microhei fonts-liberation2
    qttranslations5-l10n ccache libxcb-randr0-dev zlib1g-dev libfontconfig-dev desktop-file-utils dpkg-dev x11-utils)
# What a caller needs besides (test.sh: the fonts the gallery reads the screens beside).
PACKAGES+=(${EXTRA_PACKAGES:-})

install_missing_packages() {
    local missing=()
    for p in "${PACKAGES[@]}"; do
        if ! dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed"; then
            missing+=("$p")
        fi
    done
    [ ${#missing[@]} -eq 0 ] && return 0
    echo "Installing: ${missing[*]}"
    local sudo=""
    [ "$(id -u)" -ne 0 ] && sudo="sudo"
    $sudo apt-get update -qq
    DEBIAN_FRONTEND=noninteractive $sudo apt-get install -y -qq "${missing[@]}"
}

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
