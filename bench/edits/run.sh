#!/usr/bin/env bash
# The cell editor and the login's message box, on the offscreen platform.
set -euo pipefail
root=$(cd "$(dirname "$0")/../.." && pwd)
build=${KV_BENCH_BUILD:-$root/build-release}
QT_QPA_PLATFORM=offscreen "$build/bench/edits/kv_bench_edits" "$@"
