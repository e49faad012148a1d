#!/bin/sh
# Checks that the C++ sources of src/, tests/, bench/ and fuzz/ are laid out
# as .clang-format says: clang-format --dry-run -Werror on each, which prints
# every place that would change and fails if there is any. Changes nothing.
# The layout depends on the clang-format version; .clang-format was tuned
# with clang-format 14 (Debian package clang-format), which this prefers.
#   usage: sh scripts/check_format.sh [FILE...]   (default: every source)
#   CLANG_FORMAT=/path/to/clang-format picks another binary.
set -eu
cd "$(dirname "$0")/.."

if [ -z "${CLANG_FORMAT:-}" ]; then
  if command -v clang-format-14 >/dev/null; then CLANG_FORMAT=clang-format-14; else CLANG_FORMAT=clang-format; fi
fi
command -v "$CLANG_FORMAT" >/dev/null || {
  echo "check_format: $CLANG_FORMAT is missing (apt-get install clang-format)" >&2
  exit 2
}
case $("$CLANG_FORMAT" --version) in
  *"version 14."*) ;;
  *) echo "check_format: $("$CLANG_FORMAT" --version) is not clang-format 14; its layout may differ" >&2 ;;
esac

list=$(mktemp)
trap 'rm -f "$list"' EXIT
if [ $# -gt 0 ]; then
  printf '%s\n' "$@" >"$list"
else
  find src tests bench fuzz -type f \( -name '*.h' -o -name '*.hpp' -o -name '*.cpp' -o -name '*.cc' \) |
    LC_ALL=C sort >"$list"
fi

# One clang-format per batch of files; xargs fails if any batch does.
if tr '\n' '\0' <"$list" | xargs -0 "$CLANG_FORMAT" --style=file --dry-run -Werror; then
  echo "check_format: $(wc -l <"$list") files laid out as .clang-format says"
else
  bad=$(tr '\n' '\0' <"$list" | xargs -0 -n 1 sh -c '"$0" --style=file --dry-run -Werror "$1" 2>/dev/null || echo "$1"' "$CLANG_FORMAT" | wc -l)
  echo "check_format: $bad of $(wc -l <"$list") files differ from .clang-format (clang-format -i FILE lays one out)" >&2
  exit 1
fi
