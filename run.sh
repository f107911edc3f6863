#!/usr/bin/env bash
# Installs what is missing, builds, and starts Lumidex on the bundled sample file.
set -euo pipefail
root="$(cd "$(dirname "$0")" && pwd)"
source "$root/scripts/setup.sh"
exec "$build/src/app/lumidex" "${@:-$root/data/Voorbeeld.LX3}"
