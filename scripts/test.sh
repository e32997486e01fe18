#!/usr/bin/env bash
# Sets up the machine, builds everything and runs the whole test suite.
# Exits non-zero when anything fails. Widget tests use Qt's offscreen platform,
# so no display is needed.
set -euo pipefail
root="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
build_dir="${TAVELUNE_BUILD_DIR:-$root/build}"
"$root/scripts/setup.sh"
export QT_QPA_PLATFORM=offscreen
export XDG_RUNTIME_DIR="${XDG_RUNTIME_DIR:-$(mktemp -d)}"
if [ -n "${TAVELUNE_PRESET:-}" ]; then
  # TAVELUNE_PRESET=sanitize: the suite built with the sanitizers (slower);
  # TAVELUNE_TESTS, a ctest -L label expression, narrows it (for example "core").
  cd "$root"
  ctest --preset "$TAVELUNE_PRESET" --parallel "$(nproc)" ${TAVELUNE_TESTS:+-L "$TAVELUNE_TESTS"}
else
  cd "$build_dir"
  ctest --output-on-failure --parallel "$(nproc)" --timeout 300
fi
