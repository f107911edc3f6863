#!/usr/bin/env bash
# Installs the build into a temporary prefix and checks what a desktop needs of it: the two
# programs, the shipped data, a valid desktop entry and catalogue entry, the icons, the manual
# page, and a file type that knows an address file by its header even when it is renamed.
#   install_test.sh BUILD_DIR
set -euo pipefail
build="$1"
prefix="$(mktemp -d)"
trap 'rm -rf "$prefix"' EXIT
fail() { echo "FOUT: $*" >&2; exit 1; }

cmake --install "$build" --prefix "$prefix" >/dev/null

app=nl.orvelle.Lumidex
for f in bin/lumidex bin/lumidex-cli \
    share/lumidex/Voorbeeld.LX3 \
    share/lumidex/feestdagen.cfg share/lumidex/IBANchkData.csv share/lumidex/Lmdxzwmasks.msk \
    share/applications/$app.desktop \
    share/mime/packages/$app.xml \
    share/icons/hicolor/scalable/apps/$app.svg \
    share/icons/hicolor/256x256/apps/$app.png \
    share/metainfo/$app.metainfo.xml \
    share/man/man1/lumidex-cli.1; do
    [ -e "$prefix/$f" ] || fail "$f ontbreekt na installeren"
done
[ -x "$prefix/bin/lumidex-cli" ] || fail "lumidex-cli is niet uitvoerbaar"

desktop-file-validate "$prefix/share/applications/$app.desktop"
appstreamcli validate --no-net --pedantic "$prefix/share/metainfo/$app.metainfo.xml" >/dev/null ||
    appstreamcli validate --no-net "$prefix/share/metainfo/$app.metainfo.xml"
xmllint --noout "$prefix/share/mime/packages/$app.xml"
[ "$(identify -format '%wx%h' "$prefix/share/icons/hicolor/256x256/apps/$app.png")" = 256x256 ] ||
    fail "het PNG-pictogram is niet 256 bij 256"

# The manual page renders, and its synopsis names every command of the tool.
page="$(MANWIDTH=200 man -l "$prefix/share/man/man1/lumidex-cli.1" 2>/dev/null | col -b)"
for cmd in $("$prefix/bin/lumidex-cli" 2>&1 | sed -n 's/^  lumidex-cli \([a-z]*\).*/\1/p'); do
    grep -q "lumidex-cli $cmd" <<<"$page" || fail "de handleiding noemt '$cmd' niet"
done

# The installed tool finds the shipped holiday list and IBAN table beside it.
"$prefix/bin/lumidex-cli" holidays 2025 | grep -q '^2025-04-26 Koningsdag$' ||
    fail "de geïnstalleerde feestdagenlijst wordt niet gevonden"
"$prefix/bin/lumidex-cli" iban 'NL91 ABNA 0417 1643 00' | grep -q '^ok: NL91ABNA0417164300$' ||
    fail "de geïnstalleerde IBAN-tabel wordt niet gevonden"

# The installed tool reads the installed sample file.
"$prefix/bin/lumidex-cli" info "$prefix/share/lumidex/Voorbeeld.LX3" | grep -q '^records: ' ||
    fail "lumidex-cli info op het voorbeeldbestand"

# The file type: by name, and by header for a renamed copy.
export XDG_DATA_HOME="$prefix/share" XDG_DATA_DIRS="$prefix/share:/usr/share"
update-mime-database "$prefix/share/mime"
unset XDG_CURRENT_DESKTOP KDE_FULL_SESSION GNOME_DESKTOP_SESSION_ID DESKTOP_SESSION || true
work="$prefix/work"
mkdir -p "$work"
cp "$prefix/share/lumidex/Voorbeeld.LX3" "$work/adressen.LX3"
cp "$prefix/share/lumidex/Voorbeeld.LX3" "$work/hernoemd.dat"
printf 'geen adresbestand\n' >"$work/tekst.dat"
for f in adressen.LX3 hernoemd.dat; do
    type="$(xdg-mime query filetype "$work/$f")"
    [ "$type" = application/x-lumidex ] || fail "$f heeft type '$type'"
done
type="$(xdg-mime query filetype "$work/tekst.dat")"
[ "$type" != application/x-lumidex ] || fail "een tekstbestand wordt als adresbestand herkend"
echo "installatie in orde"
