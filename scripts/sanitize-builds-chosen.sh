#!/usr/bin/env bash
# The check that ./sanitize.sh with ctest arguments that choose some suites builds what
# those suites run and not the other test programs, and without arguments still builds
# every one: configures a fresh sanitizer build folder and asks the build what each
# would run. Run by ./test.sh.
set -euo pipefail
ROOT="$(cd "$(dirname "$0")/.." && pwd)"
FRESH="$(mktemp -d "${TMPDIR:-/tmp}/fresh-sanitize.XXXXXX")"
trap 'rm -rf "$FRESH"' EXIT

# The test programs (and corpus runners) the build would link, one a line.
programs() {
    BUILD_DIR="$FRESH/build" BUILD_DRY_RUN=1 "$ROOT/sanitize.sh" "$@" >"$FRESH/steps" 2>&1 || {
        echo "./sanitize.sh $* failed:" >&2; cat "$FRESH/steps" >&2; return 1; }
    { grep -oE -- '-o bin/(tst_|fuzz_)[A-Za-z0-9_]+ ' "$FRESH/steps" || true; } | sed 's|^-o bin/||; s| $||' | sort -u
}

status=0
# Each choice and the only test programs it may build: the gallery's second suite runs
# the gallery's program.
while IFS='|' read -r args expected; do
    # shellcheck disable=SC2086 # the arguments split on purpose
    built="$(programs $args)"
    if [ "$built" != "$expected" ]; then
        echo "./sanitize.sh $args would build $(echo "$built" | grep -c .) test programs, not" \
            "$expected alone: $(echo "$built" | head -n 10 | tr '\n' ' ')..."
        status=1
    elif ! grep -q -- '-o bin/VarndelDriver ' "$FRESH/steps"; then
        echo "./sanitize.sh $args would not build the program its suite starts"
        status=1
    else
        echo "./sanitize.sh $args: $(grep -c . "$FRESH/steps") commands, of the tests only $expected"
    fi
done <<'CHOICES'
-R ^tst_loopleak$|tst_loopleak
-R ^tst_gallery_ownfonts$|tst_gallery
CHOICES

# Without arguments every suite runs: every test program is built, one for each
# tst_*.cpp below tests/.
all="$(programs)"
missing="$(find "$ROOT/tests" -name 'tst_*.cpp' -printf '%f\n' | sed 's|\.cpp$||' | sort | comm -23 - <(echo "$all"))"
if [ -n "$missing" ]; then
    echo "./sanitize.sh would not build $(echo $missing | tr '\n' ' ')"
    status=1
else
    echo "./sanitize.sh: all $(echo "$all" | wc -l) test programs"
fi
exit "$status"
