#!/usr/bin/env bash
# A 100 MB cell saved and loaded through the grid's context menu commands, on the offscreen platform.
set -euo pipefail
root=$(cd "$(dirname "$0")/../.." && pwd)
build=${KV_BENCH_BUILD:-$root/build-release}
QT_QPA_PLATFORM=offscreen "$build/bench/cellfile/kv_bench_cellfile" "$@"
