#!/usr/bin/env bash
# A CUPS scheduler of our own in DIR, listening on DIR/cups.sock, with queues
# that write each job as a PDF into DIR/out/ (nothing touches the system's CUPS).
#   private-cups.sh start DIR [--demo]   then: export CUPS_SERVER=DIR/cups.sock
#   private-cups.sh stop DIR
# Test queues: Tav_photo (4x6, 2x6, A4, borderless 4x6, custom 2x4..8.5x14 in,
# 3 mm margin, media types and qualities), Tav_3r (smallest paper 3R),
# Tav_a4 (A4/Letter only, no custom sizes). --demo adds only Tavelune_PDF.
set -euo pipefail
action="${1:?start|stop}"
dir="$(realpath -m "${2:?DIR}")"
root="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
ppds="$root/tests/printing/ppd"

if [ "$action" = stop ]; then
  if [ -f "$dir/cupsd.pid" ]; then kill "$(cat "$dir/cupsd.pid")" 2>/dev/null || true; fi
  exit 0
fi

if [ -f "$dir/cupsd.pid" ]; then kill "$(cat "$dir/cupsd.pid")" 2>/dev/null || true; sleep 0.2; fi
rm -rf "$dir"
mkdir -p "$dir"/{conf/ppd,spool,cache,state,log,out,tmp}
cat > "$dir/conf/cupsd.conf" <<CONF
Listen $dir/cups.sock
LogLevel warn
WebInterface No
Browsing Off
DefaultAuthType None
<Location />
  Order allow,deny
  Allow all
</Location>
<Policy default>
  <Limit All>
    Order deny,allow
  </Limit>
</Policy>
CONF
cat > "$dir/conf/cups-files.conf" <<CONF
User lp
Group lp
SystemGroup root
ServerRoot $dir/conf
RequestRoot $dir/spool
CacheDir $dir/cache
StateDir $dir/state
TempDir $dir/tmp
AccessLog $dir/log/access_log
ErrorLog $dir/log/error_log
PageLog $dir/log/page_log
FileDevice Yes
CONF
chown -R lp:lp "$dir"
chmod 0777 "$dir/out"
# cupsd refuses world-writable or foreign-owned parents; keep the tree tidy.
/usr/sbin/cupsd -f -c "$dir/conf/cupsd.conf" -s "$dir/conf/cups-files.conf" >"$dir/log/cupsd.out" 2>&1 &
echo $! > "$dir/cupsd.pid"
for _ in $(seq 1 100); do [ -S "$dir/cups.sock" ] && break; sleep 0.05; done
if [ ! -S "$dir/cups.sock" ]; then
  echo "private cupsd did not start:" >&2
  cat "$dir/log/cupsd.out" "$dir/log/error_log" >&2 2>/dev/null || true
  exit 1
fi
export CUPS_SERVER="$dir/cups.sock"
lpstat -r >/dev/null

add() {   # queue ppd
  lpadmin -p "$1" -E -v "file://$dir/out/$1.pdf" -P "$ppds/$2" 2>/dev/null
}
if [ "${3:-}" = --demo ]; then
  add Tavelune_PDF tavelune_photo.ppd
  lpadmin -d Tavelune_PDF
else
  add Tav_photo tavelune_photo.ppd
  add Tav_3r tavelune_3r.ppd
  add Tav_a4 tavelune_a4.ppd
  lpadmin -d Tav_photo
fi
echo "private CUPS on $dir/cups.sock"
