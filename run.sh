#!/usr/bin/env bash
# Installs what is missing, builds, and starts Lumidex. Without arguments it opens the sample
# file in the user's data folder: a copy of the bundled one, made on the first start and never
# overwritten, so that the file in the source tree stays as it was shipped.
set -euo pipefail
root="$(cd "$(dirname "$0")" && pwd)"
source "$root/scripts/setup.sh"
if [ $# -eq 0 ]; then
    data="${XDG_DATA_HOME:-$HOME/.local/share}/lumidex"
    sample="$data/Voorbeeld.LX3"
    if [ ! -e "$sample" ]; then
        mkdir -p "$data"
        cp "$root/data/Voorbeeld.LX3" "$sample"
        chmod u+w "$sample"
    fi
    set -- "$sample"
fi
exec "$build/src/app/lumidex" "$@"
