#!/usr/bin/env bash
# Fetches the screens' designed typeface, an open-licence face no Debian
# package carries, from the npm registry into DIR (normally build/fonts):
# one TrueType file per weight the screens use, its Latin and Latin-extended
# subsets merged so that one face covers every text the server may send.
# The package is pinned and its checksum checked. Without the registry the
# kiosk falls back to the next installed family, so a failed fetch is
# reported in one line and never stops the setup.
#   fetch-typeface.sh DIR
set -uo pipefail
dir="${1:?usage: fetch-typeface.sh DIR}"
package="@fontsource/plus-jakarta-sans"
version="5.3.0"
sha256="2aa0e08c1f3091c6d7e9173415adbb210fe81f7bcbd2544d40892835002db428"
weights=(400 700)
stamp="$dir/.plus-jakarta-sans-$version"

[ -f "$stamp" ] && exit 0
say_fallback() {
  echo "[setup] designed typeface not installed ($1); the screens use the fallback font"
  exit 0
}
command -v npm >/dev/null 2>&1 || say_fallback "npm is missing"
[ -x /usr/bin/python3 ] || say_fallback "python3 is missing"

work="$(mktemp -d)"
trap 'rm -rf "$work"' EXIT
(cd "$work" && timeout 180 npm pack --silent "$package@$version" >/dev/null 2>&1) \
  || say_fallback "the npm registry could not be reached"
tarball="$(ls "$work"/*.tgz 2>/dev/null | head -n 1)"
[ -n "$tarball" ] || say_fallback "npm gave no package"
echo "$sha256  $tarball" | sha256sum --check --status \
  || say_fallback "the package's checksum does not match"
tar -xzf "$tarball" -C "$work" || say_fallback "the package could not be unpacked"

mkdir -p "$dir"
for w in "${weights[@]}"; do
  /usr/bin/python3 "$(dirname "${BASH_SOURCE[0]}")/merge_font_subsets.py" "$dir/PlusJakartaSans-$w.ttf" \
    "$work/package/files/plus-jakarta-sans-latin-$w-normal.woff2" \
    "$work/package/files/plus-jakarta-sans-latin-ext-$w-normal.woff2" \
    || say_fallback "the font files could not be converted"
done
cp "$work/package/LICENSE" "$dir/PlusJakartaSans-OFL.txt"
touch "$stamp"
echo "[setup] designed typeface installed in $dir"
