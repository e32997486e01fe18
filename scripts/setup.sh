#!/usr/bin/env bash
# Installs the Debian packages the kiosk needs (only those missing), then
# configures and builds it in build/. Safe to run again at any time.
set -euo pipefail
root="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
build_dir="${TAVELUNE_BUILD_DIR:-$root/build}"

sudo_cmd=()
if [ "$(id -u)" -ne 0 ]; then sudo_cmd=(sudo); fi

mapfile -t wanted < <(grep -v '^\s*#' "$root/scripts/packages.txt" | sed '/^\s*$/d')
missing=()
for pkg in "${wanted[@]}"; do
  if ! dpkg-query -W -f='${Status}' "$pkg" 2>/dev/null | grep -q "install ok installed"; then
    missing+=("$pkg")
  fi
done
if [ "${#missing[@]}" -gt 0 ]; then
  echo "[setup] installing: ${missing[*]}"
  "${sudo_cmd[@]}" apt-get update -qq
  DEBIAN_FRONTEND=noninteractive "${sudo_cmd[@]}" apt-get install -y -qq --no-install-recommends "${missing[@]}"
fi

"$root/scripts/fetch-typeface.sh" "$build_dir/fonts"

if [ -n "${TAVELUNE_PRESET:-}" ]; then
  # A build of CMakePresets.json (such as "sanitize") in its own folder.
  (cd "$root" && cmake --preset "$TAVELUNE_PRESET" >/dev/null && cmake --build --preset "$TAVELUNE_PRESET" ${TAVELUNE_TARGETS:+--target $TAVELUNE_TARGETS})
else
  cmake -S "$root" -B "$build_dir" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo >/dev/null
  cmake --build "$build_dir"
fi
