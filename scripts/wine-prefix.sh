#!/usr/bin/env bash
# A Wine prefix of our own, for running the Windows build's checks without a
# display and without touching ~/.wine:
#   wine-prefix.sh start DIR   creates DIR afresh and keeps a Wine server up
#   wine-prefix.sh stop DIR    ends that server
# Then run programs with WINEPREFIX=DIR. Wine's own programs are quiet
# (WINEDEBUG=-all) and never offer to install Mono or Gecko.
set -euo pipefail
action="${1:?start|stop}"
dir="${2:?DIR}"
case "$dir" in /*) ;; *) dir="$PWD/$dir" ;; esac
wine="${TAVELUNE_WINE:-$(command -v wine64 || echo /usr/lib/wine/wine64)}"
wineserver="$(dirname "$wine")/wineserver"
[ -x "$wineserver" ] || wineserver="$(command -v wineserver)"
export WINEPREFIX="$dir" WINEDEBUG=-all WINEDLLOVERRIDES="mscoree,mshtml="
unset DISPLAY WAYLAND_DISPLAY

case "$action" in
  start)
    "$wineserver" -k 2>/dev/null || true
    rm -rf "$dir"
    mkdir -p "$(dirname "$dir")"
    start=$(date +%s%N)
    # Wine's helper processes outlive wineboot: their output goes to a file,
    # never to the pipe of whoever runs this script.
    "$wine" wineboot --init </dev/null >"$dir.log" 2>&1
    "$wineserver" -w
    # A server that stays makes every later start quick.
    "$wineserver" -p </dev/null >>"$dir.log" 2>&1
    ms=$(( ($(date +%s%N) - start) / 1000000 ))
    [ -f "$dir/system.reg" ] || { echo "wineboot made no prefix in $dir:" >&2; cat "$dir.log" >&2; exit 1; }
    echo "Wine prefix $dir ready in $((ms / 1000)).$(printf '%03d' $((ms % 1000))) s"
    ;;
  stop)
    "$wineserver" -k 2>/dev/null || true
    ;;
  *)
    echo "usage: $0 start|stop DIR" >&2
    exit 2
    ;;
esac
