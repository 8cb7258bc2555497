#!/usr/bin/env bash
# Fails when a tracked C++ file differs from what clang-format makes of it with the repo's
# .clang-format, and names the files (fix them with `clang-format -i FILE`).
set -euo pipefail
if [ "${1:-}" = --help ] || [ "${1:-}" = -h ]; then
  sed -n '2,/^[^#]/s/^# \{0,1\}//p' "$0" | grep -v '^[^#]*pipefail'
  exit 0
fi
cd "$(dirname "$0")/.."
count=$(git ls-files '*.cpp' '*.h' '*.hpp' '*.cc' | wc -l)
report=$(git ls-files -z '*.cpp' '*.h' '*.hpp' '*.cc' |
  xargs -0 -r -n 40 -P "$(nproc)" clang-format --style=file --dry-run -Werror 2>&1 || true)
bad=$(printf '%s\n' "$report" | sed -n 's/^\([^:]*\):[0-9]*:[0-9]*: error:.*/\1/p' | sort -u)
if [ -n "$bad" ] || printf '%s\n' "$report" | grep -q .; then
  echo "format: these files differ from .clang-format (run clang-format -i on them):" >&2
  if [ -n "$bad" ]; then printf '  %s\n' $bad >&2; else printf '%s\n' "$report" >&2; fi
  exit 1
fi
echo "format: $count files match .clang-format"
