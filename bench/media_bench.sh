#!/usr/bin/env bash
# Scrolling the record grid with a picture column page by page through a file of 10,000
# records, each with its own JPEG side file (160 x 120), pictures read lazily through the
# picture cache. Builds in Release, generates the file once, prints a table.
set -euo pipefail
source "$(cd "$(dirname "$0")" && pwd)/common.sh"
bench="$build/bench/lumidex-bench-media"
export QT_QPA_PLATFORM=offscreen
n=10000
dir="$out/media-$n"
mkdir -p "$dir"
eval "$("$bench" "$dir/fotos.LX3" --records "$n" | awk '{ printf "%s=%s\n", $1, $2 }')"
printf '%-8s %6s %9s %7s %10s %12s %10s %13s\n' \
    records pages "rows/page" loads "total ms" "median ms" "max ms" "back half ms"
printf '%-8s %6s %9s %7s %10s %12s %10s %13s\n' \
    "$records" "$pages" "$rows_per_page" "$loads" "$total_ms" "$page_median_ms" "$page_max_ms" \
    "$back_half_page_ms"
echo "One repaint per page of the 1000 x 700 grid (row height 40); loads: pictures read from"
echo "disk (each once going down); back half: a page half in the cache (back_loads=$back_loads)."
