#!/usr/bin/env bash
# Checks the tracked C and C++ files against .clang-format with Debian's clang-format 14, changing nothing.
# Usage: tools/check-format.sh [FILE...]   (every tracked .cpp, .h and .c by default; --list names the
# files that would change and how many of their lines)
set -euo pipefail
cd "$(dirname "$0")/.."
command -v clang-format-14 >/dev/null || tools/install-deps.sh format
list=0
if [ "${1:-}" = --list ]; then
  list=1
  shift
fi
files=("$@")
[ ${#files[@]} -eq 0 ] && mapfile -t files < <(git ls-files '*.cpp' '*.h' '*.c')
if [ $list -eq 1 ]; then
  changed=0 lines=0
  for f in "${files[@]}"; do
    n=$(clang-format-14 --style=file "$f" | diff "$f" - | grep -c '^<' || true)
    [ "$n" -gt 0 ] || continue
    echo "$n $f"
    changed=$((changed + 1)) lines=$((lines + n))
  done
  echo "$changed of ${#files[@]} files, $lines lines would change"
  exit 0
fi
clang-format-14 --style=file --dry-run -Werror "${files[@]}"
echo "${#files[@]} files keep the house style"
