#!/usr/bin/env bash
# Fails when a service includes anything of the controller or the screens, or
# when the base library below both includes anything above it: the services
# share with the screens only what lies in kiosk_base/.
#   check_service_includes.sh SRC_DIR
set -euo pipefail
src="$1"
for dir in services kiosk_base; do [ -d "$src/$dir" ] || { echo "no such folder: $src/$dir"; exit 2; }; done
bad="$(grep -rnE '#include +"(app|ui_screens)/' "$src/services" || true)"
bad+="$(grep -rnE '#include +"(app|ui_screens|services)/' "$src/kiosk_base" || true)"
if [ -n "$bad" ]; then
  echo "services or their base include the window or the screens:"
  echo "$bad"
  exit 1
fi
echo "services include nothing of the window or the screens, their base nothing above it"
