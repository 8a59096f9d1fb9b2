#!/usr/bin/env bash
# Builds every fuzz target with clang, libFuzzer, ASan and UBSan (the sanitised test run's
# build, fuzz/sanitized-build.sh; CI gives both one folder) and runs each for a bounded time;
# what a run finds goes to fuzz-findings/<target>/ in the build folder (copy a finding to
# fuzz/regressions/<target>/ once it is mended). CI runs it for a few seconds a target, so a
# target that no longer builds, or an input that breaks one at once, is seen.
# Usage: fuzz/run-fuzz.sh [SECONDS_PER_TARGET] [BUILD_DIR] [TARGET...]   (default: 60 s, build-fuzz, all)
# JOVIK_FUZZ_JOBS: parallel compile jobs (default 4).
set -euo pipefail
top=$(cd "$(dirname "$0")/.." && pwd)
seconds=${1:-60}
build=${2:-$top/build-fuzz}
shift $(( $# > 2 ? 2 : $# ))
targets=("$@")
if [ ${#targets[@]} -eq 0 ]; then
    for dir in "$top"/fuzz/*/seeds; do targets+=("$(basename "$(dirname "$dir")")"); done
fi

. "$top/fuzz/sanitized-build.sh"
cmake -S "$top" -B "$build" "${sanitized_build[@]}" >/dev/null
cmake --build "$build" -j "${JOVIK_FUZZ_JOBS:-4}" --target "${targets[@]/#/fuzz_}"

# Every target runs its time; a finding fails the whole run at the end.
status=0
for name in "${targets[@]}"; do
    corpus="$build/fuzz-corpus/$name"
    findings="$build/fuzz-findings/$name"
    mkdir -p "$corpus" "$findings"
    echo "== fuzz $name for $seconds s"
    QT_QPA_PLATFORM=offscreen "$build/fuzz/fuzz_$name" -max_total_time="$seconds" -max_len=65536 \
        -rss_limit_mb=4096 -timeout=10 -artifact_prefix="$findings/" -print_final_stats=1 \
        "$corpus" "$top/fuzz/$name/seeds" || { status=1; echo "== fuzz $name found a fault: $findings"; }
done
exit $status
