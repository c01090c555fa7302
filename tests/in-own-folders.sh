#!/bin/sh
# Runs a test with data, settings, runtime and temp folders of its own under the
# given folder, emptied first.
set -eu
home="$1"
shift
rm -rf "$home"
mkdir -p "$home/data" "$home/config" "$home/runtime" "$home/tmp"
chmod 700 "$home/runtime"
export HOME="$home" XDG_DATA_HOME="$home/data" XDG_CONFIG_HOME="$home/config" \
    XDG_RUNTIME_DIR="$home/runtime" TMPDIR="$home/tmp"
# The session bus is looked for in the test's own runtime folder, where none listens:
# a test never reaches the user's session, and without a bus address the bus library
# forks the test's process to start one, which under the sanitizers can hang the fork.
export DBUS_SESSION_BUS_ADDRESS="unix:path=$home/runtime/bus"
exec "$@"
