#!/usr/bin/env bash
# Batch commands as whole processes: lumidex-cli opening the generated 1,000,000-record file
# and running one command, beside sqlite3 opening a database of the same records and running
# the same query. Both print record IDs (to /dev/null while timed); each pair is first checked
# to give the same IDs in the same order. Runs alternate ours / SQLite so that a drifting
# machine hurts both alike; prints medians of the wall-clock time and of the processor time
# (user + system, steadier on a busy machine), the ratios ours / SQLite (at most 1.0 is the
# target) and the peak memory of each process.
#   RUNS=5 RECORDS=1000000 bench/process_bench.sh
set -euo pipefail
source "$(cd "$(dirname "$0")" && pwd)/common.sh"
bench="$build/bench/lumidex-bench-search"
runs="${RUNS:-5}"
n="${RECORDS:-1000000}"

file="$(generated_file "$n")"
db="$out/process-$n.sqlite"
source "$root/bench/records_db.sh"
records_db "$file" "$db"

half=$((n / 2))
# name | our arguments (after lumidex-cli) | SQLite query. The sorts use the sort options of a
# new file (dates year first, numbers as numbers), whatever word the file stores.
opt="--options 0x210E"
cases=(
    "open only (count)|info $file|SELECT count(*) FROM t"
    "sort name, then ID|sort $file --field 2 --field 255 $opt|SELECT id FROM t ORDER BY naam COLLATE NOCASE, id"
    "sort integer (bewerkt), then ID|sort $file --field 1 --field 255 $opt|SELECT id FROM t ORDER BY bewerkt, id"
    "sort date (geb. datum), then ID|sort $file --field 3 --field 255 $opt|SELECT id FROM t ORDER BY gebdatum, id"
    "select name jan*|select $file --field 2 --crit jan*|SELECT id FROM t WHERE naam LIKE 'jan%'"
    "search all fields: jan|search $file jan|$(like_all jan)"
    "search all fields: not found|search $file xyzzy|$(like_all xyzzy)"
    "filter nummer >=$half|filter $file --field 10 --cond >=$half|SELECT id FROM t WHERE nummer >= $half"
    "filter Amsterdam;&{V10}>=$half|filter $file --field 6 --cond Amsterdam;&{V10}>=$half|SELECT id FROM t WHERE plaats = 'Amsterdam' COLLATE NOCASE AND nummer >= $half"
)

# One timed run: prints "wall_ms peak_kb cpu_ms", cpu being user + system time.
timed() {
    local t0 t1
    t0=$(date +%s%N)
    /usr/bin/time -f '%M %U %S' -o "$out/process-mem" "$@" >/dev/null
    t1=$(date +%s%N)
    echo "$(((t1 - t0) / 1000000)) $(awk '{ printf "%d %d", $1, ($2 + $3) * 1000 }' "$out/process-mem")"
}
median() { sort -n | awk '{ v[NR] = $1 } END { print v[int((NR + 1) / 2)] }'; }

cat "$file" "$db" >/dev/null # both in the page cache
echo "records: $n, file $(($(stat -c %s "$file") / 1048576)) MB, database $(($(stat -c %s "$db") / 1048576)) MB;" \
    "median of $runs runs, ours and SQLite in turn; load before: $(cut -d' ' -f1-3 /proc/loadavg)"
printf '%-36s %8s %8s %6s %8s %8s %6s %8s %7s  %s\n' operation "ours ms" "SQL ms" ratio \
    "ours cpu" "SQL cpu" ratio "ours MB" "SQL MB" check
for c in "${cases[@]}"; do
    IFS='|' read -r name ours query <<<"$c"
    read -r -a args <<<"$ours"
    # The check doubles as the warm-up run.
    "$cli" "${args[@]}" >"$out/process-ours"
    sqlite3 "$db" "$query" >"$out/process-sql"
    if [[ "$ours" == info* ]]; then
        check="-"
    elif cmp -s "$out/process-ours" "$out/process-sql"; then
        check="same $(wc -l <"$out/process-ours") IDs"
    else
        check="DIFFERENT: ours $(wc -l <"$out/process-ours"), SQLite $(wc -l <"$out/process-sql") IDs"
    fi
    : >"$out/process-a"
    : >"$out/process-b"
    for _ in $(seq "$runs"); do
        timed "$cli" "${args[@]}" >>"$out/process-a"
        timed sqlite3 "$db" "$query" >>"$out/process-b"
    done
    a=$(cut -d' ' -f1 "$out/process-a" | median)
    b=$(cut -d' ' -f1 "$out/process-b" | median)
    am=$(cut -d' ' -f2 "$out/process-a" | median)
    bm=$(cut -d' ' -f2 "$out/process-b" | median)
    ac=$(cut -d' ' -f3 "$out/process-a" | median)
    bc=$(cut -d' ' -f3 "$out/process-b" | median)
    awk -v name="$name" -v a="$a" -v b="$b" -v am="$am" -v bm="$bm" -v ac="$ac" -v bc="$bc" \
        -v check="$check" 'BEGIN {
        printf "%-36s %8d %8d %6.2f %8d %8d %6.2f %8.0f %7.0f  %s\n", name, a, b, a / b, ac, bc,
            (bc > 0 ? ac / bc : 0), am / 1024, bm / 1024, check }'
done
rm -f "$out"/process-{ours,sql,a,b,mem}
echo "load after: $(cut -d' ' -f1-3 /proc/loadavg)"
