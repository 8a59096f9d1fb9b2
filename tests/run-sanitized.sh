#!/usr/bin/env bash
# Builds test suites with clang, AddressSanitizer and UndefinedBehaviorSanitizer (the build the
# fuzz targets share, fuzz/sanitized-build.sh) and runs them against a fresh PostgreSQL server
# on loopback; any finding fails the run. By default the suites of the engine, the base library
# and the readers of outside data that CI has room for: couplings, front-office intake and
# documents.
# Usage: tests/run-sanitized.sh [BUILD_DIR [SUITE...]]   (default: build-sanitize, those suites)
set -euo pipefail
top=$(cd "$(dirname "$0")/.." && pwd)
build=${1:-$top/build-sanitize}
jobs=$(nproc)
# The longest first, so that the short ones fill the cores at the end. The suites of the print
# engine, the update tools and the case registration (test_printengine test_tools_docupdate
# test_tools_update test_desk_subjects_intake) show no findings either; they are left to a run
# by hand, as CI on two cores has no room for their build and the fuzz targets cover the print
# job, template, update file and RTF edit readers.
suites=(test_desk_couplings test_QorEngine test_desk_couplings_intake test_desk_documents test_common)
if [ $# -gt 1 ]; then
    suites=("${@:2}")
fi

. "$top/fuzz/sanitized-build.sh"
cmake -S "$top" -B "$build" "${sanitized_build[@]}" >/dev/null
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
# The suites side by side, as many at a time as there are cores (a suite's time-outs assume a
# core of its own); each output kept whole.
declare -A running=()
failed=()
reap() {
    local pid=
    if ! wait -n -p pid; then
        failed+=("${running[$pid]}")
    fi
    unset "running[$pid]"
}
for suite in "${suites[@]}"; do
    while [ ${#running[@]} -ge "$jobs" ]; do reap; done
    "./$suite" >"$build/$suite.log" 2>&1 &
    running[$!]=$suite
done
while [ ${#running[@]} -gt 0 ]; do reap; done
for suite in "${failed[@]}"; do
    echo "== $suite failed under the sanitizers:"
    tail -n 200 "$build/$suite.log"
done
[ ${#failed[@]} -eq 0 ]
