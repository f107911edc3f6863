#!/usr/bin/env bash
# Search and replace over every record of the generated 1,000,000-record file ("straat" by
# "str." in the street field, "Ja, Alles" at the first question) and the undo of that run.
# Prints one table: wall-clock and processor milliseconds per step, values changed, peak memory.
set -euo pipefail
source "$(cd "$(dirname "$0")" && pwd)/common.sh"
bench="$build/bench/lumidex-bench-fieldop"
n="${RECORDS:-1000000}"
file="$(generated_file "$n")"
cat "$file" >/dev/null
eval "$("$bench" "$file" | awk '{ printf "%s=%s\n", $1, $2 }')"
echo "records: $records, values changed: $changed, questions asked: $asked, peak memory: ${peak_mb} MB"
printf '%-44s %10s %10s\n' operation "wall ms" "cpu ms"
printf '%-44s %10.1f %10.1f\n' "replace over all records (Ja, Alles)" "$replace_ms" "$replace_cpu_ms"
printf '%-44s %10.1f %10.1f\n' "undo of that run (one group)" "$undo_ms" "$undo_cpu_ms"
[ "$undo_left" -eq 0 ] || echo "the undo list still holds $undo_left lines"
