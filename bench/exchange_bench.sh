#!/usr/bin/env bash
# Import and export of the generated file as CSV beside SQLite: exporting the records to CSV
# against `sqlite3 -csv "SELECT * FROM t"`, and importing that CSV into a new address file
# against `.import` of the same CSV into a new table. Prints the median wall time in ms of
# RUNS runs, the ratio ours / SQLite (at most 1.0 is the target) and our peak memory beside
# the CSV's size (at most 3x is the target).
set -euo pipefail
source "$(cd "$(dirname "$0")" && pwd)/common.sh"
runs="${RUNS:-3}"
n="${RECORDS:-1000000}"

file="$(generated_file "$n")"
csv="$out/exchange-$n.csv"
"$cli" export "$file" "$csv" --encoding utf8
csvbytes=$(stat -c %s "$csv")
db="$out/exchange-$n.sqlite"
rm -f "$db"
sqlite3 "$db" ".import --csv '$csv' t"

# "ms kb cpu-ms" of one command: wall time, peak resident memory and processor time (user +
# system), which other work on a shared machine disturbs less than the wall time.
measure() {
    /usr/bin/time -f "%e %M %U %S" -o "$out/time" "$@" >/dev/null 2>"$out/err" || {
        cat "$out/err" >&2
        exit 1
    }
    awk '{ printf "%d %d %d\n", $1 * 1000, $2, ($3 + $4) * 1000 }' "$out/time"
}
# Median of the first column (and the second of that run) over $runs runs.
median() {
    local results=()
    for _ in $(seq "$runs"); do
        "$@" >/dev/null 2>&1 || true
        results+=("$(measure "$@")")
    done
    printf '%s\n' "${results[@]}" | sort -n | awk -v n="$runs" 'NR == int(n / 2) + 1'
}
sqlite_import() {
    rm -f "$out/import.sqlite"
    sqlite3 "$out/import.sqlite" ".import --csv '$csv' t"
}

read -r ours_exp mem_exp cpu_ours_exp < <(median "$cli" export "$file" "$out/ours.csv" --encoding utf8)
read -r lite_exp _ cpu_lite_exp < <(median sqlite3 -csv -header "$db" "SELECT * FROM t" -cmd ".output $out/lite.csv")
read -r ours_imp mem_imp cpu_ours_imp < <(median "$cli" import "$csv" "$out/imported.LX3")
export -f sqlite_import
export out csv
read -r lite_imp _ cpu_lite_imp < <(median bash -c sqlite_import)

ratio() { awk -v a="$1" -v b="$2" 'BEGIN { printf "%.2f", (b > 0 ? a / b : 0) }'; }
printf '%-28s %10s %10s %8s %12s %12s %10s %12s\n' "records: $n" "ours ms" "sqlite ms" "ratio" \
    "ours cpu ms" "sqlite cpu" "cpu ratio" "mem / csv"
printf '%-28s %10d %10d %8s %12d %12d %10s %12s\n' "export to CSV" "$ours_exp" "$lite_exp" \
    "$(ratio "$ours_exp" "$lite_exp")" "$cpu_ours_exp" "$cpu_lite_exp" \
    "$(ratio "$cpu_ours_exp" "$cpu_lite_exp")" "$(ratio $((mem_exp * 1024)) "$csvbytes")"
printf '%-28s %10d %10d %8s %12d %12d %10s %12s\n' "import CSV into a new file" "$ours_imp" \
    "$lite_imp" "$(ratio "$ours_imp" "$lite_imp")" "$cpu_ours_imp" "$cpu_lite_imp" \
    "$(ratio "$cpu_ours_imp" "$cpu_lite_imp")" "$(ratio $((mem_imp * 1024)) "$csvbytes")"
echo "CSV: $csvbytes bytes"
