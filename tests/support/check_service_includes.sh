#!/usr/bin/env bash
# Fails when a service includes anything of the controller or the screens, or
# when the base library below both includes anything above it: the services
# share with the screens only what lies in kiosk_base/. Any spelling of an
# include counts (angle brackets, spaces or tabs, a path climbing out with
# "../"), and a relative include climbing out of the folder is refused outright:
# it could reach anything by a path the name check does not see.
#   check_service_includes.sh SRC_DIR
set -euo pipefail
src="$1"
for dir in services kiosk_base; do [ -d "$src/$dir" ] || { echo "no such folder: $src/$dir"; exit 2; }; done
include='^[[:space:]]*#[[:space:]]*include[[:space:]]*[<"]'
bad="$(grep -rnE "${include}(\.\./)*(app|ui_screens)/" "$src/services" || true)"
bad+="$(grep -rnE "${include}(\.\./)*(app|ui_screens|services)/" "$src/kiosk_base" || true)"
bad+="$(grep -rnE "${include}\.\./" "$src/services" "$src/kiosk_base" || true)"
if [ -n "$bad" ]; then
  echo "services or their base include the window or the screens (or climb out by a relative path):"
  echo "$bad" | sort -u
  exit 1
fi
echo "services include nothing of the window or the screens, their base nothing above it"
