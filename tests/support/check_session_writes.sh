#!/usr/bin/env bash
# Fails when code outside the session record's own operations writes a key
# of the customer session directly: every write goes through the rules of
# src/core_logic/session/ (what a choice removes, what a late answer may set).
#   check_session_writes.sh SRC_DIR
set -euo pipefail
src="$1"
[ -d "$src" ] || { echo "no such folder: $src"; exit 2; }
pattern='session(\(\))?[[:space:]]*\[[^]]*\][[:space:]]*=([^=]|$)|session(\(\))?\.(erase|emplace|push_back|update|clear|insert)\('
found="$(grep -rnE --include='*.cpp' --include='*.hpp' "$pattern" "$src" | grep -v "^$src/core_logic/session/" || true)"
if [ -n "$found" ]; then
  echo "session keys written outside the session record's operations:"
  echo "$found"
  exit 1
fi
echo "every session write goes through the session record's operations"
