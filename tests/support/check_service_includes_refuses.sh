#!/usr/bin/env bash
# The include check itself: every way of writing an upward include is refused,
# and what a service may include passes.
#   check_service_includes_refuses.sh CHECK_SCRIPT
set -euo pipefail
check="$1"
tmp="$(mktemp -d)"
trap 'rm -rf "$tmp"' EXIT

tree() {   # tree FOLDER LINE: a source tree whose FOLDER/x.hpp holds LINE
  rm -rf "$tmp/src" && mkdir -p "$tmp/src/services/print" "$tmp/src/kiosk_base"
  printf '#pragma once\n#include "core_logic/record.hpp"\n' >"$tmp/src/services/print/ok.hpp"
  printf '#pragma once\n#include <string>\n' >"$tmp/src/kiosk_base/ok.hpp"
  printf '%s\n' "$2" >"$tmp/src/$1/x.hpp"
}

failures=0
while IFS='|' read -r folder line; do
  tree "$folder" "$line"
  if "$check" "$tmp/src" >/dev/null 2>&1; then
    echo "passed though it should not: $folder: $line"
    failures=$((failures + 1))
  fi
done <<'EOF_BAD'
services|#include "app/kiosk_window.hpp"
services|#include <app/kiosk_window.hpp>
services|#include "../app/kiosk_window.hpp"
services|#include "../../ui_screens/framework/kiosk_host.hpp"
services|#  include "ui_screens/framework/kiosk_host.hpp"
services|  #include "ui_screens/toolkit/theme.hpp"
services|#include	"app/page_styles.hpp"
services|#include"app/page_styles.hpp"
services|#include "../kiosk_base/run_async.hpp"
kiosk_base|#include "services/ports/screen_port.hpp"
kiosk_base|#include <ui_screens/toolkit/theme.hpp>
kiosk_base|#include "../app/kiosk_window.hpp"
EOF_BAD

while IFS='|' read -r folder line; do
  tree "$folder" "$line"
  if ! "$check" "$tmp/src" >/dev/null 2>&1; then
    echo "refused though it should pass: $folder: $line"
    failures=$((failures + 1))
  fi
done <<'EOF_GOOD'
services|#include "services/ports/screen_port.hpp"
services|#include "kiosk_base/page_names.hpp"
services|// #include "app/kiosk_window.hpp" would tie the service to the window
services|#include "happ/thing.hpp"
kiosk_base|#include "core_logic/record.hpp"
EOF_GOOD

[ "$failures" -eq 0 ] && echo "the include check refuses every upward spelling and passes the rest"
exit "$failures"
