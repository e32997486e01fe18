#!/usr/bin/env bash
# Builds the Debian package of the kiosk: a packaged build (application folder
# rules of an installed kiosk) in build-package/, without tests and
# benchmarks, installed under /usr, then CPack. Prints the path of the .deb.
#   package.sh
# Install it with: sudo apt install ./tavelune-kiosk_*.deb (or dpkg -i).
set -euo pipefail
root="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
build_dir="${TAVELUNE_PACKAGE_DIR:-$root/build-package}"
launcher=()
command -v ccache >/dev/null 2>&1 && launcher=(-DCMAKE_CXX_COMPILER_LAUNCHER=ccache -DCMAKE_C_COMPILER_LAUNCHER=ccache)
cmake -S "$root" -B "$build_dir" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DTAVELUNE_PACKAGED=ON -DTAVELUNE_TEST_CONTROL=OFF \
  -DTAVELUNE_BUILD_TESTS=OFF -DTAVELUNE_BUILD_BENCH=OFF -DCMAKE_INSTALL_PREFIX=/usr "${launcher[@]}" >/dev/null
# The designed typeface travels in the package when it can be fetched.
"$root/scripts/fetch-typeface.sh" "$build_dir/fonts"
cmake --build "$build_dir"
(cd "$build_dir" && cpack -G DEB >/dev/null)
deb="$(ls -t "$build_dir"/tavelune-kiosk_*.deb | head -n 1)"
echo "$deb"
