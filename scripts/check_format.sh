#!/usr/bin/env bash
# Lists the C++ files that .clang-format would change, with how many lines
# each; exits 1 when there is one, or when there is no file to check.
# Reads the files tracked by git (outside git, the files under this
# folder); changes nothing.
#
# Usage: scripts/check_format.sh [FILE...]   (default: every tracked file)
# CLANG_FORMAT picks the binary (default clang-format-14, else clang-format).
set -uo pipefail
cd "$(dirname "$0")/.."

format=${CLANG_FORMAT:-}
if [ -z "$format" ]; then
  format=$(command -v clang-format-14 || command -v clang-format) || {
    echo "clang-format is not installed" >&2
    exit 77
  }
fi

if [ $# -gt 0 ]; then
  files=("$@")
elif git rev-parse --is-inside-work-tree >/dev/null 2>&1; then
  mapfile -t files < <(git ls-files '*.cpp' '*.h')
else
  # A release tarball: the sources as they lie, build folders left out.
  mapfile -t files < <(find . -path './build*' -prune -o -path './.*' -prune -o \
    -type f \( -name '*.cpp' -o -name '*.h' \) -printf '%P\n' | sort)
fi
# Nothing to check means the list went wrong, not that the layout is right.
if [ ${#files[@]} -eq 0 ]; then
  echo "no C++ files found to check" >&2
  exit 1
fi

unmatched=0
changed_lines=0
for file in "${files[@]}"; do
  # Lines of the file that the formatted text does not keep as they are.
  lines=$("$format" --style=file "$file" | diff "$file" - | grep -c '^<')
  if [ "$lines" -gt 0 ]; then
    echo "$file: $lines lines"
    unmatched=$((unmatched + 1))
    changed_lines=$((changed_lines + lines))
  fi
done

if [ "$unmatched" -gt 0 ]; then
  echo "$unmatched of ${#files[@]} files do not match .clang-format ($changed_lines lines would change)"
  exit 1
fi
echo "all ${#files[@]} files match .clang-format"
