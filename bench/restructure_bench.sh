#!/usr/bin/env bash
# Field restructuring as a whole process: lumidex-cli reading the generated file, rebuilding
# every record in the new field layout and writing it, beside "resave" (read and write only)
# as the floor. Prints medians of wall-clock and processor time and the peak memory.
#   RUNS=3 RECORDS=1000000 bench/restructure_bench.sh
set -euo pipefail
source "$(cd "$(dirname "$0")" && pwd)/common.sh"
runs="${RUNS:-3}"
n="${RECORDS:-1000000}"
file="$(generated_file "$n")"
target="$out/restructure-out.LX3"

# The generated file has 11 fields: the basic address layout, an integer (10), money (11).
same='[{"from":1},{"from":2},{"from":3},{"from":4},{"from":5},{"from":6},{"from":7},{"from":8},{"from":9},{"from":10},{"from":11}]'
reversed='[{"from":11},{"from":10},{"from":9},{"from":8},{"from":7},{"from":6},{"from":5},{"from":4},{"from":3},{"from":2},{"from":1}]'
inserted='[{"from":null,"name":"Nieuw","type":26},{"from":1},{"from":2},{"from":3},{"from":4},{"from":5},{"from":6},{"from":7},{"from":8},{"from":9},{"from":10},{"from":11}]'
converted='[{"from":1},{"from":2},{"from":4},{"from":5},{"from":6},{"from":7},{"from":8},{"from":9},{"from":10,"type":0,"width":12},{"from":11,"type":26,"width":10}]'
cases=("resave (floor)|resave"
    "same layout|$same"
    "fields reversed|$reversed"
    "new field in front|$inserted"
    "integer to text, money to integer, date deleted|$converted")

timed() {
    local t0 t1
    t0=$(date +%s%N)
    /usr/bin/time -f '%M %U %S' -o "$out/restructure-mem" "$@" >/dev/null
    t1=$(date +%s%N)
    echo "$(((t1 - t0) / 1000000)) $(awk '{ printf "%d %d", $1, ($2 + $3) * 1000 }' "$out/restructure-mem")"
}
median() { sort -n | awk '{ v[NR] = $1 } END { print v[int((NR + 1) / 2)] }'; }

cat "$file" >/dev/null
echo "records: $n, file $(($(stat -c %s "$file") / 1048576)) MB; median of $runs runs;" \
    "load before: $(cut -d' ' -f1-3 /proc/loadavg)"
printf '%-50s %9s %9s %8s\n' operation "wall ms" "cpu ms" "peak MB"
for c in "${cases[@]}"; do
    IFS='|' read -r name spec <<<"$c"
    if [ "$spec" = resave ]; then
        args=(resave "$file" "$target")
    else
        echo "$spec" >"$out/restructure-spec.json"
        args=(restructure "$file" "$target" --spec "$out/restructure-spec.json")
    fi
    "$cli" "${args[@]}" # warm-up, and a failure stops the script
    : >"$out/restructure-runs"
    for _ in $(seq "$runs"); do
        timed "$cli" "${args[@]}" >>"$out/restructure-runs"
    done
    printf '%-50s %9s %9s %8s\n' "$name" \
        "$(cut -d' ' -f1 "$out/restructure-runs" | median)" \
        "$(cut -d' ' -f3 "$out/restructure-runs" | median)" \
        "$(($(cut -d' ' -f2 "$out/restructure-runs" | median) / 1024))"
done
rm -f "$target"
