#!/usr/bin/env bash
# Builds the tree and runs every test against a fresh PostgreSQL server on loopback.
# Usage: tests/run-tests.sh [BUILD_DIR]   (default: build)
set -euo pipefail
top=$(cd "$(dirname "$0")/.." && pwd)
build=${1:-$top/build}
jobs=$(nproc)

# JOVIK_CONFIGURE: further cmake options (CI passes -DJOVIK_NO_DEBUG_INFO=ON).
# shellcheck disable=SC2086
cmake -S "$top" -B "$build" -G Ninja -DJOVIK_WERROR=ON ${JOVIK_CONFIGURE:-} >/dev/null
cmake --build "$build" -j "$jobs"

state=$(mktemp /tmp/jovik-pgstate.XXXXXX)
trap '"$top/tests/pgserver.sh" stop "$state"' EXIT
"$top/tests/pgserver.sh" start "$state"
set -a
# shellcheck disable=SC1090
. "$state"
# PostgreSQL suites fail rather than skip when the server is missing in this run.
JOVIK_TEST_REQUIRE_PG=1
set +a
cd "$build"
# Every test runs once: a test that fails only under load is a fault to mend, not to retry.
ctest --output-on-failure -j "$jobs" --timeout 600
