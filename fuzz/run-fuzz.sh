#!/usr/bin/env bash
# Builds every fuzz target with clang, libFuzzer, ASan and UBSan in its own build folder and
# runs each for a bounded time; what a run finds goes to fuzz-findings/<target>/ in the
# build folder (copy a finding to fuzz/regressions/<target>/ once it is mended).
# A manual check, not part of CI.
# Usage: fuzz/run-fuzz.sh [SECONDS_PER_TARGET] [BUILD_DIR] [TARGET...]   (default: 60 s, build-fuzz, all)
set -euo pipefail
top=$(cd "$(dirname "$0")/.." && pwd)
seconds=${1:-60}
build=${2:-$top/build-fuzz}
shift $(( $# > 2 ? 2 : $# ))
targets=("$@")
if [ ${#targets[@]} -eq 0 ]; then
    for dir in "$top"/fuzz/*/seeds; do targets+=("$(basename "$(dirname "$dir")")"); done
fi

cmake -S "$top" -B "$build" -G Ninja -DJOVIK_FUZZ=ON -DCMAKE_BUILD_TYPE=RelWithDebInfo \
      -DCMAKE_C_COMPILER=clang -DCMAKE_CXX_COMPILER=clang++ \
      -DCMAKE_CXX_FLAGS="-fsanitize=address,undefined,fuzzer-no-link" >/dev/null
cmake --build "$build" -j 4 --target "${targets[@]/#/fuzz_}"

for name in "${targets[@]}"; do
    corpus="$build/fuzz-corpus/$name"
    findings="$build/fuzz-findings/$name"
    mkdir -p "$corpus" "$findings"
    echo "== fuzz $name for $seconds s"
    QT_QPA_PLATFORM=offscreen "$build/fuzz/fuzz_$name" -max_total_time="$seconds" -max_len=65536 \
        -rss_limit_mb=4096 -timeout=10 -artifact_prefix="$findings/" -print_final_stats=1 \
        "$corpus" "$top/fuzz/$name/seeds"
done
