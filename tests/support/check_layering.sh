#!/usr/bin/env bash
# Fails when the LOWER static library needs a symbol that only the UPPER one
# defines: dependencies between the kiosk's libraries point one way only.
#   check_layering.sh LOWER.a UPPER.a
set -euo pipefail
lower="$1" upper="$2"
for lib in "$lower" "$upper"; do [ -f "$lib" ] || { echo "no such library: $lib"; exit 2; }; done
tmp="$(mktemp -d)"
trap 'rm -rf "$tmp"' EXIT
nm --undefined-only --format=just-symbols "$lower" | sort -u >"$tmp/needed"
# Strong definitions only: inline functions, templates and vtables are emitted
# weakly wherever they are used and say nothing about who depends on whom.
nm --defined-only --extern-only "$upper" | awk 'NF == 3 && $2 ~ /^[TDBRGS]$/ { print $3 }' | sort -u >"$tmp/upper"
nm --defined-only --format=just-symbols "$lower" | sort -u >"$tmp/own"
comm -12 "$tmp/needed" "$tmp/upper" | comm -23 - "$tmp/own" >"$tmp/upward"
if [ -s "$tmp/upward" ]; then
  echo "$(basename "$lower") needs $(wc -l <"$tmp/upward") symbol(s) defined only in $(basename "$upper"):"
  head -n 20 "$tmp/upward" | c++filt
  exit 1
fi
echo "$(basename "$lower") needs nothing of $(basename "$upper")"
