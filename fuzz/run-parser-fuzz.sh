#!/usr/bin/env bash
# Builds the model parser's libFuzzer target with clang and AddressSanitizer in its own
# build folder and runs it for a bounded time. A manual check, not part of CI.
# Usage: fuzz/run-parser-fuzz.sh [SECONDS] [BUILD_DIR]   (default: 60 s, build-fuzz)
set -euo pipefail
top=$(cd "$(dirname "$0")/.." && pwd)
seconds=${1:-60}
build=${2:-$top/build-fuzz}

cmake -S "$top" -B "$build" -G Ninja -DJOVIK_FUZZ=ON -DCMAKE_BUILD_TYPE=RelWithDebInfo \
      -DCMAKE_C_COMPILER=clang -DCMAKE_CXX_COMPILER=clang++ \
      -DCMAKE_CXX_FLAGS="-fsanitize=address,fuzzer-no-link" >/dev/null
cmake --build "$build" --target fuzz_parser -j 4

corpus="$build/fuzz-corpus"
mkdir -p "$corpus"
"$build/fuzz/fuzz_parser" -max_total_time="$seconds" -max_len=65536 -rss_limit_mb=4096 -timeout=10 \
    "$corpus" "$top/fuzz/parser/seeds"
