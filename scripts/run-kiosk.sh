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

# No printer on this machine: a private CUPS with one PDF queue; prints land
# in build/demo-cups/out/Tavelune_PDF.pdf.
cups_dir=""
if ! lpstat -d 2>/dev/null | grep -q '^system default destination:'; then
  cups_dir="$build_dir/demo-cups"
  "$root/scripts/private-cups.sh" start "$cups_dir" --demo
  export CUPS_SERVER="$cups_dir/cups.sock"
  # A PDF printer that silently prints nothing is worse than none: say so now.
  if ! "$root/scripts/private-cups.sh" check "$cups_dir" Tavelune_PDF; then
    echo "The PDF printer Tavelune_PDF cannot print: prints of this run will not appear in $cups_dir/out/." >&2
  fi
fi

sim_pid=""
if ! (exec 3<>/dev/tcp/127.0.0.1/8787) 2>/dev/null; then
  "$build_dir/tools/admin_sim/tavelune-admin-sim" --port 8787 &
  sim_pid=$!
  sleep 0.5
fi

cleanup() {
  [ -n "$sim_pid" ] && kill "$sim_pid" 2>/dev/null || true
  [ -n "$cups_dir" ] && "$root/scripts/private-cups.sh" stop "$cups_dir" || true
}
trap cleanup EXIT
KIOSK_WINDOWED=1 "$build_dir/src/app/tavelune-kiosk" "$@" &
kiosk_pid=$!
# Ctrl+C or a stop request reaches the kiosk, which closes normally.
trap 'kill -TERM "$kiosk_pid" 2>/dev/null || true' TERM INT
status=0
wait "$kiosk_pid" || status=$?
if kill -0 "$kiosk_pid" 2>/dev/null; then wait "$kiosk_pid" || status=$?; fi
exit "$status"
