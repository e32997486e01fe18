#!/usr/bin/env bash
# Renders every screen and view at 1280x800, 1920x1080 (display scale 1.5)
# and portrait 1080x1920 (the list of scripts/screenshots.sh) and compares each with its reviewed reference in
# tests/visual/reference/ within a tolerance. Differences are drawn into
# build/visual/diff/. After a reviewed change of the screens, --refresh
# rewrites the references from the current screens (look at them before
# committing).
#   visual-check.sh [--refresh]
# Exit 0: every screen matches; 1: some differ or are missing; 77: skipped
# because the designed typeface is not in the build (the references are drawn
# with it; scripts/fetch-typeface.sh puts it there).
set -euo pipefail
shopt -s nullglob
root="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
build_dir="${TAVELUNE_BUILD_DIR:-$root/build}"
references="$root/tests/visual/reference"
compare="$build_dir/tools/visual_compare/tavelune-visual-compare"
refresh=0
VISUAL_HOST=tavelune-uji
case "${1:-}" in
  --refresh) refresh=1 ;;
  "") ;;
  *) echo "usage: visual-check.sh [--refresh]" >&2; exit 2 ;;
esac
for program in "$compare" "$build_dir/src/app/tavelune-kiosk"; do
  [ -x "$program" ] || { echo "[visual] $program is not built" >&2; exit 2; }
done
if [ ! -f "$build_dir/fonts/PlusJakartaSans-400.ttf" ]; then
  echo "[visual] skipped: the designed typeface is not in $build_dir/fonts (scripts/fetch-typeface.sh $build_dir/fonts)"
  exit 77
fi

work="$build_dir/visual"
rm -rf "$work"
mkdir -p "$work/actual" "$work/diff"
# The pairing screen's footer and the start screen's device pill show the host
# name: the screens are drawn under a fixed one where the system lets a user
# have a host name of its own (a UTS namespace), else under the real one.
render=("$root/scripts/screenshots.sh" "$work/actual")
host_fixed=0
if unshare --uts --map-root-user sh -c "hostname $VISUAL_HOST" >/dev/null 2>&1; then
  render=(unshare --uts --map-root-user sh -c 'hostname "$0" && exec "$@"' "$VISUAL_HOST" "${render[@]}")
  host_fixed=1
else
  echo "[visual] the screens show this machine's host name; the references show $VISUAL_HOST (the squares of the pairing and start screens are not checked)"
fi
TAVELUNE_SCREENSHOT_SIZES="1280x800 1920x1080 1080x1920" "${render[@]}" >/dev/null

if [ "$refresh" = 1 ]; then
  rm -rf "$references"
  mkdir -p "$references"
  for shot in "$work/actual"/*.png; do
    name="$(basename "$shot" .png)"
    "$compare" --write-reference "$shot" "$references/$name.jpg"
  done
  echo "[visual] $(ls "$references" | wc -l) references written to $references ($(du -sh "$references" | cut -f1))"
  exit 0
fi

# Two renderings of a screen on one machine are identical; the tolerance is
# for another machine's font rendering. Changes count over the whole screen
# and in the 16-pixel square (at half size) where they are densest, so that a
# changed word fails although it is small against the screen. The start
# screen's rings breathe and the capture screen's photos carry the synthetic
# camera's clock and frame number (so do the inspector's shots beside them):
# they may move more.
tolerance() {   # NAME -> compare options
  case "$host_fixed:$1" in
    0:*-01-connect) echo "--max-mean 1.5 --max-changed 0.005 --max-block 1" ;;
    0:*-02-start) echo "--max-mean 3 --max-changed 0.02 --max-block 1" ;;
    *-02-start | *-10-inspector-tampilan) echo "--max-mean 3 --max-changed 0.02 --max-block 0.4" ;;
    *-07-capture | *-10-inspector-kamera) echo "--max-mean 3 --max-changed 0.02 --max-block 1" ;;
    *) echo "--max-mean 1.5 --max-changed 0.0025 --max-block 0.25" ;;
  esac
}
failed=0
checked=0
for reference in "$references"/*.jpg; do
  name="$(basename "$reference" .jpg)"
  shot="$work/actual/$name.png"
  checked=$((checked + 1))
  if [ ! -f "$shot" ]; then
    echo "[visual] $name: no screenshot rendered"
    failed=1
    continue
  fi
  # shellcheck disable=SC2046
  if verdict="$("$compare" "$reference" "$shot" $(tolerance "$name") --diff "$work/diff/$name.png")"; then
    echo "[visual] $name: ok, $verdict"
  else
    echo "[visual] $name: DIFFERS, $verdict (see $work/diff/$name.png)"
    failed=1
  fi
done
for shot in "$work/actual"/*.png; do
  name="$(basename "$shot" .png)"
  if [ ! -f "$references/$name.jpg" ]; then
    echo "[visual] $name: no reference (review it, then visual-check.sh --refresh)"
    failed=1
  fi
done
[ "$checked" -gt 0 ] || { echo "[visual] no references in $references"; exit 1; }
exit "$failed"
