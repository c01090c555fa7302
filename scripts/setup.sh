# Shared set-up of run.sh and test.sh: installs the Debian packages that are
# missing, then configures and builds. Sourced, not run.
set -euo pipefail

ROOT="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
BUILD="${BUILD_DIR:-$ROOT/build}"
PACKAGES=(cmake ninja-build g++ qtbase5-dev libqt5svg5-dev xvfb xauth fonts-wqy-microhei ccache libxcb-randr0-dev)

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
    # Configuring every time is cheap and picks up files added since the last build.
    cmake -S "$ROOT" -B "$BUILD" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo >/dev/null
    # Ninja's dependency file for moc and uic does not know about headers and forms
    # added since the last run; let the code generators look again (they only
    # rewrite what changed).
    find "$BUILD" -path '*_autogen/timestamp' -delete 2>/dev/null || true
    cmake --build "$BUILD" --parallel "${BUILD_JOBS:-$(nproc)}"
}

install_missing_packages
configure_and_build
