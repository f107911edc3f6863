#!/usr/bin/env bash
# List printing to PDF: the generated 1,000,000-record file (the dry run that counts the
# pages, the real pass, pages per second, peak memory), the same for 100,000 records to show
# that memory does not grow with the pages, and a 10,000-record list with a QR column.
# Target: the dry run of the million-record list under 10 s; memory flat in the pages.
set -euo pipefail
source "$(cd "$(dirname "$0")" && pwd)/common.sh"
n="${RECORDS:-1000000}"

# The benchmark program, built with the project.
bench="$build/bench/lumidex-bench-print"

# Prints one table row: records, dry run s, real pass s, pages, pages/s, peak MB.
row() {
    local label="$1" file="$2"
    local res
    res=$( { /usr/bin/time -f "%M" "$bench" "$file" "$out/print-bench.pdf" >"$out/print.txt"; } 2>&1 | tail -1)
    read -r dry real pages <"$out/print.txt"
    awk -v l="$label" -v d="$dry" -v r="$real" -v p="$pages" -v m="$res" 'BEGIN {
        printf "%-24s %10.2f %10.2f %8d %10.0f %9.0f\n", l, d/1000, r/1000, p,
               (r > 0 ? p / (r/1000) : 0), m/1024 }'
}

big="$(generated_file "$n")"
small="$(generated_file 100000)"
qr="$out/bench-qr-10000.LX3"
if [ ! -f "$qr" ]; then
    "$bench" --make-qr 10000 "$qr"
    "$cli" barcode-setup "$qr" --field 4 --sources 2:0,3:0 --copy always --qr --size-mm 15
    "$cli" barcode-update "$qr" --field 4 >/dev/null
fi

printf "%-24s %10s %10s %8s %10s %9s\n" "list" "dry_s" "real_s" "pages" "pages/s" "peak_MB"
row "10000 records, QR column" "$qr"
row "100000 records" "$small"
row "$n records" "$big"
