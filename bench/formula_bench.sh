#!/usr/bin/env bash
# Formula work on the generated 1,000,000-record file with the general formula field
# {V10}*2+{V11} (Nummer * 2 + Saldo) added: computing that column for every record, sorting on
# it, and the statistics of the Saldo field, each beside SQLite doing the same over the same
# table (the table is imported once; only the query is timed). Prints medians in ms and the
# ratio ours / SQLite (at most 1.5 is the target). "display" (the column as the grid shows it,
# formatted) has no SQLite counterpart.
set -euo pipefail
source "$(cd "$(dirname "$0")" && pwd)/common.sh"
runs="${RUNS:-5}"
n="${RECORDS:-1000000}"

# The benchmark program, built with the project.
bench="$build/bench/lumidex-bench-formula"

file="$(generated_file "$n")"
db="$out/formula-$n.sqlite"
if [ ! -f "$db" ] || [ "$file" -nt "$db" ]; then
    tsv="$out/formula-$n.tsv"
    "$bench" "$file" --tsv "$tsv"
    rm -f "$db"
    sqlite3 "$db" <<SQL
CREATE TABLE r(id INTEGER, nummer INTEGER, saldo REAL);
.mode tabs
.import '$tsv' r
SQL
    rm -f "$tsv"
fi

# Medians in ms of one query over $runs runs in one warmed-up session: "wall cpu".
sqlite_ms() {
    {
        echo "PRAGMA cache_size = -4000000;"
        echo "PRAGMA temp_store = MEMORY;"
        echo "SELECT count(*), sum(nummer), sum(saldo) FROM r;"
        echo ".output /dev/null"
        echo ".timer on"
        for _ in $(seq "$runs"); do echo "$1"; done
    } | sqlite3 "$db" | awk '/^Run Time/ { print $4 * 1000, ($6 + $8) * 1000 }' > "$out/sqlite-formula-times"
    local wall cpu
    wall=$(awk '{ print $1 }' "$out/sqlite-formula-times" | sort -n | awk -v n="$runs" 'NR == int(n / 2) + 1')
    cpu=$(awk '{ print $2 }' "$out/sqlite-formula-times" | sort -n | awk -v n="$runs" 'NR == int(n / 2) + 1')
    rm -f "$out/sqlite-formula-times"
    echo "$wall $cpu"
}

cat "$file" >/dev/null
ours="$("$bench" "$file" "$runs" 2>/dev/null)"
get() { awk -v k="$1" -v c="$2" '$1 == k { print $c }' <<< "$ours"; }
s_column=$(sqlite_ms "SELECT sum(nummer * 2 + saldo) FROM r;")
s_sort=$(sqlite_ms "SELECT id FROM r ORDER BY nummer * 2 + saldo;")
s_stats=$(sqlite_ms "SELECT count(*), sum(saldo), avg(saldo), min(saldo), max(saldo), sum(saldo * saldo), (SELECT sum((saldo - m) * (saldo - m)) FROM r, (SELECT avg(saldo) AS m FROM r)) FROM r;")

printf "%-30s %10s %10s %10s %10s %7s\n" "records: $n, runs: $runs" "ours ms" "ours cpu" "sqlite ms" "sqlite cpu" "ratio"
row() {
    local name="$1" key="$2" s="$3"
    local ow oc sw sc
    ow=$(get "$key" 2); oc=$(get "$key" 3)
    sw=${s% *}; sc=${s#* }
    printf "%-30s %10.1f %10.1f %10.1f %10.1f %7.2f\n" "$name" "$ow" "$oc" "$sw" "$sc" \
        "$(awk -v a="$ow" -v b="$sw" 'BEGIN { print (b > 0 ? a / b : 0) }')"
}
row "column {V10}*2+{V11}" column "$s_column"
row "sort on the formula" sort "$s_sort"
row "statistics of Saldo" stats "$s_stats"
printf "%-30s %10.1f %10.1f\n" "column as displayed" "$(get display 2)" "$(get display 3)"
