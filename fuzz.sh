#!/usr/bin/env bash
# Builds the fuzz targets (fuzz/) with clang, libFuzzer, AddressSanitizer and
# UndefinedBehaviorSanitizer in build-fuzz, and runs each for a bounded time.
#   ./fuzz.sh [seconds per target, default 60] [target ...]
# With 0 seconds each target only runs its corpus once, the same inputs every time.
# At most FUZZ_JOBS targets (default 3) run at once. Inputs found go to
# build-fuzz/corpus/<target>; a crash, hang or sanitizer report leaves its input in
# build-fuzz/artifacts/<target>/ and makes the script fail. A fixed fault's input is
# copied into fuzz/corpus/<target>/, where ./test.sh runs it from then on.
set -euo pipefail
ROOT="$(cd "$(dirname "$0")" && pwd)"
BUILD="${FUZZ_BUILD_DIR:-$ROOT/build-fuzz}"
SECONDS_EACH="${1:-60}"
shift || true
TARGETS=("$@")
if [ ${#TARGETS[@]} -eq 0 ]; then
    TARGETS=($(sed -n '/^set(FUZZ_TARGETS/,/)/p' "$ROOT/fuzz/CMakeLists.txt" | tr -d '()' | tail -n +2))
fi

# What every build needs (Qt, cmake, ninja), and clang with its libFuzzer and sanitizer
# runtimes, so that a fresh clone fuzzes without ./test.sh having run.
EXTRA_PACKAGES="clang libclang-rt-dev"
source "$ROOT/scripts/packages.sh"
install_missing_packages
if [ ! -f "$BUILD/build.ninja" ]; then
    cmake -S "$ROOT" -B "$BUILD" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo \
        -DCMAKE_CXX_COMPILER=clang++ \
        -DVARNDEL_FUZZ=ON -DBUILD_TESTING=OFF >/dev/null
fi
# Build tools run during the build carry the sanitizers too; their exit leaks are not looked for.
ASAN_OPTIONS=detect_leaks=0 cmake --build "$BUILD" --parallel "${BUILD_JOBS:-$(nproc)}" \
    --target $(printf 'fuzz_%s ' "${TARGETS[@]}")

export QT_QPA_PLATFORM=offscreen
# Whole allocation stacks (Qt has no frame pointers), so that the suppressions match
# Qt's own leaks by the Qt function they come from.
export ASAN_OPTIONS="detect_leaks=1:allocator_may_return_null=1:fast_unwind_on_malloc=0"
export LSAN_OPTIONS="suppressions=$ROOT/tests/sanitize/lsan.supp:print_suppressions=0"
export UBSAN_OPTIONS="halt_on_error=1:print_stacktrace=1"

# 0 seconds: the corpus alone, once (libFuzzer's -runs=0), so the outcome never depends
# on what random inputs a run happens to try.
if [ "$SECONDS_EACH" = 0 ]; then LENGTH=(-runs=0); else LENGTH=(-max_total_time="$SECONDS_EACH"); fi

run_one() {
    local t="$1"
    mkdir -p "$BUILD/corpus/$t" "$BUILD/artifacts/$t"
    # Each target in folders of its own, like the tests: it writes files it reads.
    (cd "$BUILD/bin" && "$ROOT/tests/in-own-folders.sh" "$BUILD/home/$t" "$BUILD/bin/fuzz_$t" \
        "${LENGTH[@]}" -timeout=10 -max_len=65536 -print_final_stats=1 \
        -artifact_prefix="$BUILD/artifacts/$t/" "$BUILD/corpus/$t" "$ROOT/fuzz/corpus/$t") \
        >"$BUILD/artifacts/$t.log" 2>&1
}

failed=()
pids=()
names=()
wait_one() {
    local pid="${pids[0]}" t="${names[0]}"
    pids=("${pids[@]:1}")
    names=("${names[@]:1}")
    if wait "$pid"; then echo "$t: clean ($(grep -ah 'stat::number_of_executed_units' "$BUILD/artifacts/$t.log" | awk '{print $2}') runs)"
    else echo "$t: FAILED, see $BUILD/artifacts/$t.log"; failed+=("$t"); fi
}
for t in "${TARGETS[@]}"; do
    [ ${#pids[@]} -ge "${FUZZ_JOBS:-3}" ] && wait_one
    run_one "$t" &
    pids+=($!)
    names+=("$t")
done
while [ ${#pids[@]} -gt 0 ]; do wait_one; done
echo "fuzz: $((${#TARGETS[@]} - ${#failed[@]})) passed, ${#failed[@]} failed"
[ ${#failed[@]} -eq 0 ] || { echo "Faults found in: ${failed[*]}"; exit 1; }
