#!/usr/bin/env bash
# Opening and saving big address files, beside a plain copy of the same file.
# Builds in Release, generates the files (once) and prints a table.
set -euo pipefail
root="$(cd "$(dirname "$0")/.." && pwd)"
source "$root/scripts/setup.sh"
out="$root/bench/out"
mkdir -p "$out"
cli="$build/src/cli/lumidex-cli"
io="$build/bench/lumidex-bench-io"
runs=5

ms_now() { date +%s%N; }
# Median wall time in ms of a shell command over $runs runs.
median_ms() {
    local times=()
    for _ in $(seq "$runs"); do
        local t0 t1
        t0=$(ms_now)
        eval "$1" >/dev/null 2>&1
        t1=$(ms_now)
        times+=($(( (t1 - t0) / 1000 )))
    done
    printf '%s\n' "${times[@]}" | sort -n | awk -v n="$runs" 'NR == int(n / 2) + 1 { printf "%.1f", $1 / 1000 }'
}

printf '%-9s %10s %9s %9s %8s %10s %9s %9s %12s %8s\n' \
    records "size MB" "open ms" "save ms" "cp ms" "cp+sync" "open/cp" "save/cp" "peak open MB" "peak/size"
for n in 100000 1000000; do
    file="$out/bench-$n.LX3"
    [ -f "$file" ] || "$cli" generate "$file" --records "$n" --seed 42
    size=$(stat -c %s "$file")
    cat "$file" >/dev/null # warm the page cache the same way for every figure
    eval "$("$io" "$file" "$runs" | awk '{ printf "%s=%s\n", $1, $2 }')"
    cp_ms=$(median_ms "cp '$file' '$out/copy.LX3'")
    cps_ms=$(median_ms "cp '$file' '$out/copy.LX3' && sync '$out/copy.LX3'")
    rm -f "$out/copy.LX3"
    awk -v n="$n" -v size="$size" -v open="$open_ms" -v save="$save_ms" -v cp="$cp_ms" \
        -v cps="$cps_ms" -v peak="$peak_open_kb" 'BEGIN {
        printf "%-9d %10.1f %9.1f %9.1f %8.1f %10.1f %9.2f %9.2f %12.1f %8.2f\n",
            n, size / 1048576, open, save, cp, cps, open / cp, save / cp, peak / 1024,
            peak * 1024 / size }'
done
echo "save includes flushing to disk (fsync) and keeping the .BAK; cp+sync is its fair peer."
