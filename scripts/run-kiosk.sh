#!/usr/bin/env bash
# Sets up the machine, builds the kiosk and starts it in a 1280 x 800 window on
# its embedded defaults. Escape ends it.
set -euo pipefail
root="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
build_dir="${TAVELUNE_BUILD_DIR:-$root/build}"
"$root/scripts/setup.sh"
cd "$root"
# No camera on this machine: use the synthetic one so every screen works.
if [ -z "${TAVELUNE_CAMERA:-}" ] && ! ls /dev/video* >/dev/null 2>&1; then
  export TAVELUNE_CAMERA=synthetic
fi
KIOSK_WINDOWED=1 exec "$build_dir/src/app/tavelune-kiosk" "$@"
