#!/usr/bin/env bash
# Draws the README's pictures of the main window (its first start, and a 10,000,000-row table
# after Ctrl+End at 1600x1200) and of a long message box, on the offscreen platform with a home of
# its own.   docs/window_shots.sh BUILD_DIR   (writes docs/main_first_start.png, docs/main_10m_rows.png,
# docs/message_box.png; the 10,000,000-row database is made once, in BUILD_DIR, with sqlite3)
set -euo pipefail
build=$(realpath "${1:-build}")
docs=$(cd "$(dirname "$0")" && pwd)
shots=$build/docs/kv_window_shots
scratch=$(mktemp -d)
trap 'rm -rf "$scratch"' EXIT
big=$build/ten_million_rows.db
if [[ ! -f $big ]]; then
    sqlite3 "$big.part" "create table readings (id integer primary key, sensor text, taken text, value real);
        with recursive n(i) as (select 1 union all select i + 1 from n where i < 10000000)
        insert into readings select i, 'sensor ' || (i % 97), datetime(1767225600 + i * 60, 'unixepoch'),
        round((i % 1000) / 7.0, 2) from n;"
    mv "$big.part" "$big"
fi
export HOME=$scratch XDG_CONFIG_HOME=$scratch/config XDG_DATA_HOME=$scratch/data QT_QPA_PLATFORM=offscreen
"$shots" first "$docs/main_first_start.png"
"$shots" big "$docs/main_10m_rows.png" "$big" readings
"$shots" box "$docs/message_box.png"
