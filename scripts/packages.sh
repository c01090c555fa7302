# The Debian packages every build of the tree needs, and install_missing_packages,
# which installs those missing. Sourced by scripts/setup.sh and fuzz.sh, not run.
PACKAGES=(cmake ninja-build g++ qtbase5-dev libqt5svg5-dev xvfb xauth fonts-wqy-microhei fonts-liberation2
    qttranslations5-l10n ccache libxcb-randr0-dev zlib1g-dev libfontconfig-dev desktop-file-utils dpkg-dev x11-utils
    libgl1-mesa-dri)
# libgl1-mesa-dri: the OpenGL driver most desktops have, which Qt's X11 platform would
# load; named so the tests always meet it (tst_loopleak's child under the sanitizers).
# What a caller needs besides (test.sh: the fonts the gallery reads the screens beside).
PACKAGES+=(${EXTRA_PACKAGES:-})
# A build with clang (CXX=clang++, or fuzz.sh) needs it and its sanitizer and libFuzzer
# runtimes, which the compiler only recommends.
case "${CXX:-}" in
*clang*) PACKAGES+=(clang libclang-rt-dev) ;;
esac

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
