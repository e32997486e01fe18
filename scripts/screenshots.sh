#!/usr/bin/env bash
# Renders every built screen and view at the common kiosk displays into OUT
# (default build/screenshots), for reviews: 1280x800, 1920x1080, 2560x1440,
# 1024x600, 800x600, 1366x768 and portrait 1080x1920, each at the display
# scale the kiosk would choose there. Uses a scratch application folder,
# the synthetic camera and no server. TAVELUNE_SCREENSHOT_SIZES narrows the
# sizes (scripts/visual-check.sh).
#   screenshots.sh [OUT]
set -euo pipefail
root="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
build_dir="${TAVELUNE_BUILD_DIR:-$root/build}"
out="${1:-$build_dir/screenshots}"
kiosk="$build_dir/src/app/tavelune-kiosk"
mkdir -p "$out"
export TAVELUNE_APP_DIR="$(mktemp -d)"
trap 'rm -rf "$TAVELUNE_APP_DIR"' EXIT
export TAVELUNE_CAMERA=synthetic
unpaid='{"code":"S-1","layout":"Kolase & Strip","layout_key":"kolase","harga":20000,"qty":1}'
paid='{"code":"S-1","layout":"Kolase & Strip","layout_key":"kolase","harga":20000,"qty":1,"paid":true}'
printable='{"code":"S-1","layout":"Kolase & Strip","layout_key":"kolase","harga":20000,"qty":3,"paid":true,"payment_method":"qris","filter":"Warm","queue_number":12}'
shot() {   # NAME PAGE [ARGS...]
  local name="$1" page="$2"; shift 2
  "$kiosk" --screenshot "$page" --size "$size" --out "$out/$size-$name.png" "$@" >/dev/null 2>&1 \
    || echo "[screenshots] $size $name failed"
}
for size in ${TAVELUNE_SCREENSHOT_SIZES:-1280x800 1920x1080 2560x1440 1024x600 800x600 1366x768 1080x1920}; do
  shot 01-connect ConnectPage
  shot 02-start TapToStartPage
  shot 03-layout SelectLayoutPage --session "$unpaid"
  shot 04-payment PaymentPage --session "$unpaid"
  for state in qris qris-failed voucher paid; do shot "05-payment-$state" PaymentPage --session "$unpaid" --state "$state"; done
  shot 06-frames FramesPage --session "$paid" --state template
  shot 07-capture CapturePage --session "$paid" --state complete
  shot 08-editor EditorPage --session "$paid" --state photos
  shot 08-editor-many EditorPage --session "$paid" --state many
  shot 09-print PrintPage --session "$printable" --state ready
  shot 09-print-printed PrintPage --session "$printable" --state printed
  shot 09-print-failed PrintPage --session "$printable" --state failed
  shot 10-inspector-tampilan TapToStartPage --inspector tampilan
  shot 10-inspector-kamera CapturePage --session "$paid" --state complete --inspector kamera
  shot 10-inspector-printer PrintPage --session "$printable" --state ready --inspector printer
done
echo "[screenshots] $(ls "$out" | wc -l) pictures in $out"
