#!/usr/bin/env bash
# Sets up the machine, builds the kiosk and starts it in a 1280 x 800 window on
# its embedded defaults: the admin server simulator on 127.0.0.1:8787 (its
# pairing code is printed below) and, without a camera, the synthetic camera.
# Escape ends the kiosk; the simulator stops with it.
set -euo pipefail
root="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
build_dir="${TAVELUNE_BUILD_DIR:-$root/build}"
"$root/scripts/setup.sh"
cd "$root"

if [ -z "${TAVELUNE_CAMERA:-}" ] && ! ls /dev/video* >/dev/null 2>&1; then
  export TAVELUNE_CAMERA=synthetic
fi

sim_pid=""
if ! (exec 3<>/dev/tcp/127.0.0.1/8787) 2>/dev/null; then
  "$build_dir/tools/admin_sim/tavelune-admin-sim" --port 8787 &
  sim_pid=$!
  trap '[ -n "$sim_pid" ] && kill "$sim_pid" 2>/dev/null || true' EXIT
  sleep 0.5
fi

KIOSK_WINDOWED=1 "$build_dir/src/app/tavelune-kiosk" "$@"
