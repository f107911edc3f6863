#!/usr/bin/env bash
# Sorting, a wildcard selection and filter conditions on the generated 1,000,000-record file,
# each beside SQLite doing the same on the same data: the records are imported into a table
# once, then only the query is timed (ORDER BY, LIKE, WHERE; the result rows go to /dev/null).
# Prints medians in ms and the ratio ours / SQLite (at most 1.0 is the target).
set -euo pipefail
source "$(cd "$(dirname "$0")" && pwd)/common.sh"
bench="$build/bench/lumidex-bench-search"
runs="${RUNS:-5}"
n="${RECORDS:-1000000}"

file="$(generated_file "$n")"
db="$out/bench-$n.sqlite"
if [ ! -f "$db" ] || [ "$file" -nt "$db" ]; then
    tsv="$out/bench-$n.tsv"
    "$bench" "$file" --tsv "$tsv"
    rm -f "$db"
    sqlite3 "$db" <<SQL
CREATE TABLE r(id INTEGER, naam TEXT, gebdatum TEXT, bewerkt INTEGER, plaats TEXT,
               nummer INTEGER, saldo INTEGER, straat TEXT, postcode TEXT);
.mode tabs
.import '$tsv' r
SQL
    rm -f "$tsv"
fi

# Every field in a table of its own, for the search in all text columns.
source "$root/bench/records_db.sh"
alldb="$out/process-$n.sqlite"
records_db "$file" "$alldb"

# Medians in ms of one query over $runs runs, in one warmed-up session with the whole table in
# the page cache and temporary sort data in memory: "wall cpu", cpu being user + system.
sqlite_ms() {
    local database="${2:-$db}" table="${3:-r}"
    {
        echo "PRAGMA cache_size = -4000000;"
        echo "PRAGMA temp_store = MEMORY;"
        echo "SELECT count(*), max(naam), max(gebdatum), max(bewerkt), max(plaats) FROM $table;"
        echo ".output /dev/null"
        echo ".timer on"
        for _ in $(seq "$runs"); do echo "$1"; done
    } | sqlite3 "$database" | awk '/^Run Time/ { print $4 * 1000, ($6 + $8) * 1000 }' > "$out/sqlite-times"
    local wall cpu
    wall=$(awk '{ print $1 }' "$out/sqlite-times" | sort -n | awk -v n="$runs" 'NR == int(n / 2) + 1')
    cpu=$(awk '{ print $2 }' "$out/sqlite-times" | sort -n | awk -v n="$runs" 'NR == int(n / 2) + 1')
    rm -f "$out/sqlite-times"
    echo "$wall $cpu"
}

cat "$file" >/dev/null
# Figures an older build does not print stay 0.
search_all_ms=0 search_all_cpu_ms=0 search_none_ms=0 search_none_cpu_ms=0
search_all_count=0 search_none_count=0
eval "$("$bench" "$file" "$runs" | awk '{ printf "%s=%s\n", $1, $2 }')"
half=$((n / 2))
s_name=$(sqlite_ms "SELECT id FROM r ORDER BY naam;")
s_int=$(sqlite_ms "SELECT id FROM r ORDER BY bewerkt;")
s_date=$(sqlite_ms "SELECT id FROM r ORDER BY gebdatum;")
s_click=$(sqlite_ms "SELECT id FROM r ORDER BY naam, gebdatum, straat, postcode;")
s_like=$(sqlite_ms "SELECT id FROM r WHERE naam LIKE '%jan%';")
s_all=$(sqlite_ms "$(like_all jan);" "$alldb" t)
s_none=$(sqlite_ms "$(like_all xyzzy);" "$alldb" t)
s_where=$(sqlite_ms "SELECT id FROM r WHERE plaats = 'Amsterdam' AND nummer >= $half;")

# name, our wall, our cpu, "SQLite wall cpu", note
row() {
    awk -v name="$1" -v a="$2" -v ac="$3" -v s="$4" -v note="${5:-}" 'BEGIN {
        split(s, b, " ");
        printf "%-46s %9.1f %9.1f %6.2f   %9.1f %9.1f %6.2f  %s\n",
            name, a, b[1], a / b[1], ac, b[2], (b[2] > 0 ? ac / b[2] : 0), note }'
}
echo "records: $n, median of $runs runs; wall-clock time, then processor time (user + system)"
printf '%-46s %9s %9s %6s   %9s %9s %6s\n' operation "ours" "SQLite" ratio "ours cpu" "SQL cpu" ratio
row "sort on the name field (ORDER BY naam)" "$sort_name_ms" "$sort_name_cpu_ms" "$s_name"
row "sort on an integer field (ORDER BY bewerkt)" "$sort_int_ms" "$sort_int_cpu_ms" "$s_int"
row "sort on a date field (ORDER BY gebdatum)" "$sort_date_ms" "$sort_date_cpu_ms" "$s_date"
row "title click on the name (+3 follow-ups)" "$sort_name_click_ms" "$sort_name_click_cpu_ms" "$s_click" "ORDER BY 4 columns"
row "selection *jan* on the name (LIKE)" "$select_wildcard_ms" "$select_wildcard_cpu_ms" "$s_like" "$select_wildcard_count hits"
row "filter condition *JAN* on the name (LIKE)" "$filter_wildcard_ms" "$filter_wildcard_cpu_ms" "$s_like" "$filter_wildcard_count hits"
row "simple search jan, all fields (LIKE, 8 columns)" "$search_all_ms" "$search_all_cpu_ms" "$s_all" "$search_all_count hits"
row "simple search xyzzy, all fields (no hit)" "$search_none_ms" "$search_none_cpu_ms" "$s_none" "$search_none_count hits"
row "filter Amsterdam;&{V10}>=$half (WHERE)" "$filter_condition_ms" "$filter_condition_cpu_ms" "$s_where" "$filter_condition_count hits"
