#!/usr/bin/env bash
# A CUPS scheduler of our own, listening on DIR/cups.sock, with queues that
# write each job as a PDF into DIR/out/ (nothing touches the system's CUPS).
#   private-cups.sh start DIR [--demo]   then: export CUPS_SERVER=DIR/cups.sock
#   private-cups.sh check DIR [QUEUE]    one small job through QUEUE (the
#                                        default queue); says why when it fails
#   private-cups.sh stop DIR
#   private-cups.sh printer DIR QUEUE MODE [SECONDS]
#                                        how the test printer behind QUEUE
#                                        takes its next jobs: print, slow,
#                                        paper-out, jam, offline, abort,
#                                        ink-out, cover-open, low-paper (prints
#                                        with a warning), refill (prints again;
#                                        a stopped queue stays stopped until
#                                        resumed), or recover (prints again
#                                        and the stopped queue is enabled)
# Test queues: Tav_photo (4x6, 2x6 with a wider top and bottom edge, A4,
# borderless 4x6, custom 2x4..8.5x14 in, 3 mm side margin, media types and
# qualities), Tav_3r (smallest paper 3R), Tav_a4 (A4/Letter only, no custom
# sizes), Tav_rig (the Tav_photo driver on the test printer of
# tests/printing/rig, which can run out of paper, jam, go offline or abort a
# job; its sheets are listed one a line in DIR/out/Tav_rig.log). --demo adds
# Tavelune_PDF and Tav_rig.
#
# The scheduler runs its filters as the user lp, which cannot enter a checkout
# in a private folder (a clone under /root, any 0700 folder): its state lives in
# a folder of its own under the system's temporary directory, and DIR is a link
# to it.
set -euo pipefail
action="${1:?start|check|stop}"
dir="${2:?DIR}"
case "$dir" in /*) ;; *) dir="$PWD/$dir" ;; esac
root="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
ppds="$root/tests/printing/ppd"

# Ends the scheduler of DIR and removes its state (the folder DIR links to).
stop_cups() {
  if [ -f "$dir/cupsd.pid" ]; then
    local pid
    pid="$(cat "$dir/cupsd.pid")"
    kill "$pid" 2>/dev/null || true
    for _ in $(seq 1 100); do kill -0 "$pid" 2>/dev/null || break; sleep 0.05; done
  fi
  if [ -L "$dir" ]; then
    local state
    state="$(readlink "$dir")"
    case "$(basename "$state")" in
      tavelune-cups.*)
        local bin
        bin="$(readlink "$state/serverbin" 2>/dev/null || true)"
        case "$(basename "${bin:-none}")" in tavelune-cupsbin.*) rm -rf "$bin" ;; esac
        rm -rf "$state" ;;
    esac
    rm -f "$dir"
  elif [ -e "$dir" ]; then
    rm -rf "$dir"   # the layout of earlier versions: state inside DIR
  fi
}

# A one-page PDF of one inch square.
write_probe_pdf() {
  local objs=('<</Type/Catalog/Pages 2 0 R>>' '<</Type/Pages/Kids[3 0 R]/Count 1>>'
              '<</Type/Page/Parent 2 0 R/MediaBox[0 0 72 72]>>')
  local body='%PDF-1.4'$'\n' offsets=() i
  for i in "${!objs[@]}"; do
    offsets+=("${#body}")
    body+="$((i + 1)) 0 obj${objs[$i]}endobj"$'\n'
  done
  local xref="${#body}"
  body+="xref"$'\n'"0 4"$'\n'"0000000000 65535 f "$'\n'
  for i in "${offsets[@]}"; do body+="$(printf '%010d 00000 n ' "$i")"$'\n'; done
  body+="trailer<</Size 4/Root 1 0 R>>"$'\n'"startxref"$'\n'"$xref"$'\n'"%%EOF"$'\n'
  printf '%s' "$body" > "$1"
}

# Prints the probe through a queue and waits for the scheduler's verdict; a
# job that ends without output is reported with the scheduler's reason.
check_cups() {
  local queue="${1:-}"
  export CUPS_SERVER="$dir/cups.sock"
  [ -n "$queue" ] || queue="$(lpstat -d 2>/dev/null | sed -n 's/^system default destination: //p')"
  local probe="$dir/tmp/probe.pdf" out="$dir/out/$queue.pdf" job
  write_probe_pdf "$probe"
  rm -f "$out"
  job="$(lp -d "$queue" -t probe "$probe" 2>&1)" || { echo "queue $queue cannot print: $job" >&2; return 1; }
  job="$(sed -n 's/^request id is \([^ ]*\).*/\1/p' <<<"$job")"
  # A job whose filter failed stays in the queue, stopped, until it is
  # retried minutes later: its alerts tell at once.
  local info="" reason=""
  for _ in $(seq 1 200); do
    info="$(lpstat -l -o "$queue" 2>/dev/null | awk -v j="$job" '$1 == j { f = 1; next } /^[^[:space:]]/ { f = 0 } f')"
    [ -z "$info" ] && break
    if grep -Eq 'Alerts:.*(error|abort|stopped)' <<<"$info"; then
      reason="$(sed -n 's/^[[:space:]]*Status: //p' <<<"$info")"
      break
    fi
    sleep 0.05
  done
  if [ -z "$reason" ] && [ -s "$out" ]; then
    rm -f "$out"
    return 0
  fi
  echo "queue $queue cannot print: ${reason:-no output} (see $dir/log/error_log)" >&2
  cancel "$job" 2>/dev/null || true
  return 1
}

# The test printer's mode file (read by its backend, which runs as lp).
set_printer_mode() {
  local queue="${1:?QUEUE}" mode="${2:?MODE}"
  export CUPS_SERVER="$dir/cups.sock"
  if [ "$mode" = recover ]; then
    printf 'print\n' > "$dir/out/$queue.mode"
    cupsenable "$queue"
  elif [ "$mode" = refill ]; then
    printf 'print\n' > "$dir/out/$queue.mode"
  else
    printf '%s %s\n' "$mode" "${3:-}" > "$dir/out/$queue.mode"
  fi
  chmod 0644 "$dir/out/$queue.mode"
}

case "$action" in
  stop) stop_cups; exit 0 ;;
  printer) shift 2; set_printer_mode "$@"; exit $? ;;
  check) check_cups "${3:-}"; exit $? ;;
  start) ;;
  *) echo "unknown action: $action" >&2; exit 2 ;;
esac

stop_cups
mkdir -p "$(dirname "$dir")"
state="$(mktemp -d "${TMPDIR:-/tmp}/tavelune-cups.XXXXXX")"
chmod 0755 "$state"
ln -s "$state" "$dir"
mkdir -p "$state"/{conf/ppd,spool,cache,state,log,out,tmp}
# The scheduler's programs: the system's, plus the test printer's backend.
# cupsd runs only programs owned by root in folders only root can change.
bin="$(mktemp -d "${TMPDIR:-/tmp}/tavelune-cupsbin.XXXXXX")"
mkdir -p "$bin/backend"
for sub in filter daemon driver notifier monitor cgi-bin; do
  [ -d "/usr/lib/cups/$sub" ] && ln -s "/usr/lib/cups/$sub" "$bin/$sub"
done
for b in /usr/lib/cups/backend/*; do ln -s "$b" "$bin/backend/"; done
install -m 0755 "$root/tests/printing/rig/tavtest" "$bin/backend/tavtest"
chmod 0755 "$bin"
ln -s "$bin" "$state/serverbin"
cat > "$state/conf/cupsd.conf" <<CONF
Listen $state/cups.sock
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
cat > "$state/conf/cups-files.conf" <<CONF
User lp
Group lp
SystemGroup root
ServerRoot $state/conf
RequestRoot $state/spool
CacheDir $state/cache
StateDir $state/state
TempDir $state/tmp
AccessLog $state/log/access_log
ErrorLog $state/log/error_log
PageLog $state/log/page_log
ServerBin $bin
FileDevice Yes
CONF
chown -R lp:lp "$state"
chmod 0777 "$state/out"
# cupsd refuses world-writable or foreign-owned parents; keep the tree tidy.
/usr/sbin/cupsd -f -c "$state/conf/cupsd.conf" -s "$state/conf/cups-files.conf" >"$state/log/cupsd.out" 2>&1 &
echo $! > "$state/cupsd.pid"
for _ in $(seq 1 100); do [ -S "$state/cups.sock" ] && break; sleep 0.05; done
if [ ! -S "$state/cups.sock" ]; then
  echo "private cupsd did not start:" >&2
  cat "$state/log/cupsd.out" "$state/log/error_log" >&2 2>/dev/null || true
  exit 1
fi
export CUPS_SERVER="$dir/cups.sock"
lpstat -r >/dev/null

add() {   # queue ppd
  lpadmin -p "$1" -E -v "file://$state/out/$1.pdf" -P "$ppds/$2" 2>/dev/null
}
add_rig() {   # queue: the photo driver on the test printer
  lpadmin -p "$1" -E -v "tavtest:$state/out/$1" -P "$ppds/tavelune_photo.ppd" -o printer-error-policy=abort-job 2>/dev/null
}
if [ "${3:-}" = --demo ]; then
  add Tavelune_PDF tavelune_photo.ppd
  add_rig Tav_rig
  lpadmin -d Tavelune_PDF
else
  add Tav_photo tavelune_photo.ppd
  add Tav_3r tavelune_3r.ppd
  add Tav_a4 tavelune_a4.ppd
  add_rig Tav_rig
  lpadmin -d Tav_photo
fi
echo "private CUPS on $dir/cups.sock"
