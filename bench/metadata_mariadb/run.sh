#!/usr/bin/env bash
# Starts a MariaDB test server of its own (tests/fixtures/mariadb_cluster.sh), runs the metadata
# benchmark against it and stops it again, however it ends.
set -euo pipefail
root=$(cd "$(dirname "$0")/../.." && pwd)
build=${KV_BENCH_BUILD:-$root/build-release}
dir=$(mktemp -d "${TMPDIR:-/tmp}/kestrivane-bench-mariadb.XXXXXX")
trap 'bash "$root/tests/fixtures/mariadb_cluster.sh" stop "$dir" >&2 || true' EXIT
bash "$root/tests/fixtures/mariadb_cluster.sh" start "$dir" >&2
"$build/bench/metadata_mariadb/kv_bench_metadata_mariadb" "$dir/fixture.env" "$@"
