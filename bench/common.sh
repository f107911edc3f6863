# Shared start of the benchmark scripts: sourced, it sets root, build, out and cli, and
# makes the generated file of $1 records available as bench/out/bench-N.LX3 (generated_file).
# LUMIDEX_NO_SETUP=1 uses the build in LUMIDEX_BUILD_DIR (default build/) as it is.
root="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
if [ -z "${LUMIDEX_NO_SETUP:-}" ]; then
    source "$root/scripts/setup.sh"
else
    build="${LUMIDEX_BUILD_DIR:-$root/build}"
fi
out="$root/bench/out"
mkdir -p "$out"
cli="$build/src/cli/lumidex-cli"

# Prints the path of the generated file of N records, generating it once.
generated_file() {
    local f="$out/bench-$1.LX3"
    [ -f "$f" ] || "$cli" generate "$f" --records "$1" --seed 42 >&2
    echo "$f"
}
