# Shared set-up of run.sh and test.sh: installs the Debian packages that are
# missing, then configures and builds. Sourced, not run.
set -euo pipefail

ROOT="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
BUILD="${BUILD_DIR:-$ROOT/build}"
PACKAGES=(cmake ninja-build g++ qtbase5-dev libqt5svg5-dev xvfb xauth fonts-wqy-microhei fonts-liberation2 qttranslations5-l10n ccache
    libxcb-randr0-dev zlib1g-dev libfontconfig-dev desktop-file-utils dpkg-dev)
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

configure_and_build() {
    # Configure once; after that the build itself re-runs CMake when a CMakeLists or
    # the list of sources and forms changes.
    if [ ! -f "$BUILD/build.ninja" ]; then
        cmake -S "$ROOT" -B "$BUILD" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo ${CONFIGURE_ARGS:-} >/dev/null
    fi
    cmake --build "$BUILD" --parallel "${BUILD_JOBS:-$(nproc)}"
}

install_missing_packages
configure_and_build
