#!/usr/bin/env bash
# Time from program start to the first painted record grid, beside the command-line tool's
# open time ("lumidex-cli info", a whole process) of the same file. Builds in Release,
# generates the files (once) and prints a table of medians.
set -euo pipefail
root="$(cd "$(dirname "$0")/.." && pwd)"
source "$root/scripts/setup.sh"
out="$root/bench/out"
mkdir -p "$out"
cli="$build/src/cli/lumidex-cli"
grid="$build/bench/lumidex-bench-grid"
runs=5
export QT_QPA_PLATFORM=offscreen

now_ns() { date +%s%N; }
median() { sort -n | awk -v n="$runs" 'NR == int(n / 2) + 1 { printf "%.1f", $1 }'; }

printf '%-9s %10s %9s %9s %9s %11s %9s\n' \
    records "cli ms" "load ms" "grid ms" "paint ms" "start->grid" "grid/cli"
for n in 100000 1000000; do
    file="$out/bench-$n.LX3"
    [ -f "$file" ] || "$cli" generate "$file" --records "$n" --seed 42
    cat "$file" >/dev/null # the same warm page cache for every figure

    cli_times=() start_times=() loads=() grids=() paints=()
    for _ in $(seq "$runs"); do
        t0=$(now_ns)
        "$cli" info "$file" >/dev/null
        t1=$(now_ns)
        cli_times+=("$(( (t1 - t0) / 1000 ))")

        t0=$(now_ns)
        eval "$("$grid" "$file" | awk '{ printf "%s=%s\n", $1, $2 }')"
        start_times+=("$(( (first_paint_epoch_ns - t0) / 1000 ))")
        loads+=("$load_ms")
        grids+=("$grid_ms")
        paints+=("$first_paint_ms")
    done
    cli_ms=$(printf '%s\n' "${cli_times[@]}" | median | awk '{ printf "%.1f", $1 / 1000 }')
    start_ms=$(printf '%s\n' "${start_times[@]}" | median | awk '{ printf "%.1f", $1 / 1000 }')
    load_ms=$(printf '%s\n' "${loads[@]}" | median)
    grid_ms=$(printf '%s\n' "${grids[@]}" | median)
    paint_ms=$(printf '%s\n' "${paints[@]}" | median)
    awk -v n="$n" -v cli="$cli_ms" -v load="$load_ms" -v grid="$grid_ms" -v paint="$paint_ms" \
        -v start="$start_ms" 'BEGIN {
        printf "%-9d %10.1f %9.1f %9.1f %9.1f %11.1f %9.2f\n",
            n, cli, load, grid, paint, start, start / cli }'
done
echo "load: reading the file; grid: building the grid on it; paint: main() to the first painted"
echo "cells; start->grid: launch to the first painted cells. Target: grid/cli at most 1.5."
