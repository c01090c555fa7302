#!/usr/bin/env bash
# The check that ./run.sh on a fresh clone builds the program and no test: configures a
# fresh build folder, asks the build what ./run.sh and ./run.sh --scenario would run,
# and fails on any step of a test, fuzz or benchmark target. Run by ./test.sh.
set -euo pipefail
ROOT="$(cd "$(dirname "$0")/.." && pwd)"
FRESH="$(mktemp -d "${TMPDIR:-/tmp}/fresh-clone.XXXXXX")"
trap 'rm -rf "$FRESH"' EXIT

status=0
for args in "" "--scenario upgrade"; do
    # shellcheck disable=SC2086 # the arguments split on purpose
    BUILD_DIR="$FRESH/build" BUILD_DRY_RUN=1 "$ROOT/run.sh" $args >"$FRESH/steps" 2>&1 || {
        echo "./run.sh${args:+ $args} failed:"; cat "$FRESH/steps"; exit 1; }
    # The folders' own names say nothing of what is built.
    sed -i "s|$FRESH||g; s|$ROOT||g" "$FRESH/steps"
    if ! grep -q -- '-o bin/VarndelDriver ' "$FRESH/steps"; then
        echo "./run.sh${args:+ $args} would not build the program:"; cat "$FRESH/steps"; exit 1
    fi
    if [ -n "$args" ] && ! grep -q 'scenarios/firmware/.written' "$FRESH/steps"; then
        echo "./run.sh${args:+ $args} would not make the scenarios' firmware"; status=1
    fi
    tests="$(grep -cE 'tst_|fuzz|bench|tests/' "$FRESH/steps" || true)"
    if [ "$tests" -gt 0 ]; then
        echo "./run.sh${args:+ $args} would run $tests commands of the tests, the first of them:"
        grep -E 'tst_|fuzz|bench|tests/' "$FRESH/steps" | head -n 10
        status=1
    else
        echo "./run.sh${args:+ $args}: $(grep -c . "$FRESH/steps") commands, none of a test"
    fi
done
exit "$status"
