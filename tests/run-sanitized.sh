#!/usr/bin/env bash
# Builds the engine and base library suites with AddressSanitizer and UndefinedBehaviorSanitizer
# and runs them against a fresh PostgreSQL server on loopback; any finding fails the run.
# Usage: tests/run-sanitized.sh [BUILD_DIR]   (default: build-sanitize)
set -euo pipefail
top=$(cd "$(dirname "$0")/.." && pwd)
build=${1:-$top/build-sanitize}
jobs=$(nproc)
suites=(test_common test_QorEngine)

# Warnings are the normal build's check; the sanitisers make the optimiser warn differently.
# -O1 -g1, as the sanitizers' authors advise: reports keep their file and line, and the build
# takes about 40% less than -O2 with full debug information.
cmake -S "$top" -B "$build" -G Ninja -DJOVIK_SANITIZE=ON -DCMAKE_BUILD_TYPE=RelWithDebInfo \
      -DCMAKE_C_FLAGS_RELWITHDEBINFO="-O1 -g1 -DNDEBUG" -DCMAKE_CXX_FLAGS_RELWITHDEBINFO="-O1 -g1 -DNDEBUG" >/dev/null
cmake --build "$build" -j "$jobs" --target "${suites[@]}" qormodelc

state=$(mktemp /tmp/jovik-pgstate.XXXXXX)
trap '"$top/tests/pgserver.sh" stop "$state"' EXIT
"$top/tests/pgserver.sh" start "$state"
set -a
# shellcheck disable=SC1090
. "$state"
JOVIK_TEST_REQUIRE_PG=1
QT_QPA_PLATFORM=offscreen
# Leaks are left to a later run: the toolkit keeps caches until exit.
ASAN_OPTIONS=detect_leaks=0:abort_on_error=1:strict_string_checks=1:detect_stack_use_after_return=1
UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1
set +a
# The sanitisers' frames are several times larger (a statement of the pretty printer takes
# about 11 KB): the deep-nesting tests get the stack their depth limits assume.
ulimit -s 131072
cd "$build/tests"
# The suites side by side, one per core; each output kept whole.
pids=()
for suite in "${suites[@]}"; do
    "./$suite" >"$build/$suite.log" 2>&1 &
    pids+=($!)
done
status=0
for i in "${!pids[@]}"; do
    if ! wait "${pids[$i]}"; then
        status=1
        echo "== ${suites[$i]} failed under the sanitizers:"
        tail -n 200 "$build/${suites[$i]}.log"
    fi
done
exit $status
