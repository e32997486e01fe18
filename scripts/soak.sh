#!/usr/bin/env bash
# The soak: 300 complete customer sessions in a row in one kiosk process
# (every layout, the bundle, QRIS and both vouchers, retakes, filters, prints
# through a private CUPS scheduler, against the simulator and the synthetic
# camera). Samples the kiosk's resident memory, threads and open files,
# writes a report, and exits non-zero when the kiosk leaks or a session fails.
#   scripts/soak.sh [kiosk-soak options: --sessions N --every N --warmup N --report FILE]
# The report goes to build/soak-report.md unless --report says otherwise.
set -euo pipefail
root="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
build_dir="${TAVELUNE_BUILD_DIR:-$root/build}"
cmake --build "$build_dir" --target kiosk-soak
cups_dir="$build_dir/soak-cups"
"$root/scripts/private-cups.sh" start "$cups_dir"
trap '"$root/scripts/private-cups.sh" stop "$cups_dir"' EXIT
export CUPS_SERVER="$cups_dir/cups.sock" QT_QPA_PLATFORM=offscreen
export XDG_RUNTIME_DIR="${XDG_RUNTIME_DIR:-$(mktemp -d)}"
args=("$@")
[[ " ${args[*]-} " == *" --report "* ]] || args+=(--report "$build_dir/soak-report.md")
"$build_dir/tests/kiosk-soak" "${args[@]}"
