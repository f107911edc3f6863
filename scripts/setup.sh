#!/usr/bin/env bash
# Installs the Debian packages Lumidex needs (only the missing ones), then configures and
# builds in Release. Sourced by run.sh and test.sh; safe to run again and again.
set -euo pipefail

root="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
build="${LUMIDEX_BUILD_DIR:-$root/build}"

packages=(
    build-essential cmake ninja-build pkg-config
    qt6-base-dev libgl-dev qt6-translations-l10n
    libgtest-dev googletest
    libssl-dev
    libqrencode-dev poppler-utils zbar-tools
    libexiv2-dev qt6-image-formats-plugins
    xvfb xauth imagemagick sqlite3 tzdata
    desktop-file-utils appstream shared-mime-info xdg-utils libfile-mimeinfo-perl
    libxml2-utils man-db bsdextrautils dpkg-dev
    libcurl4-openssl-dev libgmime-3.0-dev qtkeychain-qt6-dev python3-aiosmtpd openssl
)

missing=()
for p in "${packages[@]}"; do
    if ! dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q 'install ok installed'; then
        missing+=("$p")
    fi
done
if [ ${#missing[@]} -gt 0 ]; then
    echo "Installeren: ${missing[*]}"
    sudo_cmd=()
    [ "$(id -u)" -ne 0 ] && sudo_cmd=(sudo)
    export DEBIAN_FRONTEND=noninteractive
    "${sudo_cmd[@]}" apt-get update -qq
    "${sudo_cmd[@]}" apt-get install -y -qq --no-install-recommends "${missing[@]}"
fi

# Configuring again is cheap and keeps an old build folder on the options this script wants.
cmake -S "$root" -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=Release \
    -DLUMIDEX_BUILD_TESTS=ON -DLUMIDEX_BUILD_GUI=ON >/dev/null
cmake --build "$build" --parallel "$(nproc)"
