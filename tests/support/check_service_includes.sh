#!/usr/bin/env bash
# Fails when a service includes the controller's headers or a screen's: the
# services sit below both. From the screens' folder they may use only the
# worker runner and the plain records shared with the screens.
#   check_service_includes.sh SRC_DIR
set -euo pipefail
services="$1/services"
[ -d "$services" ] || { echo "no such folder: $services"; exit 2; }
allowed='ui_screens/framework/(run_async|layout_menu_item|kiosk_timing|page_names)\.hpp'
bad="$(grep -rnE '#include +"(app|ui_screens)/' "$services" | grep -vE "\"$allowed\"" || true)"
if [ -n "$bad" ]; then
  echo "services include the window or the screens:"
  echo "$bad"
  exit 1
fi
echo "services include nothing of the window or the screens"
