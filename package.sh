#!/usr/bin/env bash
# Installs what is missing, builds the release tree build/package (the program
# optimised, without the arithmetic checks the tests build in, and no test) and makes
# the Debian package from it: build/package/varndel-driver_<version>_<arch>.deb.
BUILD_TARGETS=(package_tree)
source "$(dirname "$0")/scripts/setup.sh"
cd "$BUILD/package"
cpack -G DEB
