#!/usr/bin/env bash
# Replays every fuzz target's seeds and the inputs that once found a fault
# (fuzz/regressions/<target>/) through the normal build's replay programs.
# Usage: fuzz/replay.sh [BUILD_DIR]   (default: build)
set -euo pipefail
top=$(cd "$(dirname "$0")/.." && pwd)
build=${1:-$top/build}
status=0
for dir in "$top"/fuzz/*/seeds; do
    name=$(basename "$(dirname "$dir")")
    inputs=("$dir")
    [ -d "$top/fuzz/regressions/$name" ] && inputs+=("$top/fuzz/regressions/$name")
    echo "== replay $name"
    QT_QPA_PLATFORM=offscreen "$build/fuzz/replay_$name" "${inputs[@]}" || status=1
done
exit $status
