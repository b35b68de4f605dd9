#!/usr/bin/env bash
# Two release builds of the commit checked out (scripts/release), in folders of different names
# and depths, give the same bytes: gradix.exe as linked and as stripped, the archive and
# SHA256SUMS.
#   reproducible.sh WORK-FOLDER
# What is built is the commit: changes not yet committed are not part of the comparison. Ends
# with status 77 (skipped) outside a git checkout.
set -euo pipefail
source=$(cd "$(dirname "$0")/../.." && pwd)
work=$(realpath -m "$1")
if ! git -C "$source" rev-parse --verify HEAD >/dev/null 2>&1; then
  echo "not a git checkout: nothing to compare"
  exit 77
fi

first=$work/a
second=$work/second-release/of-the-same-commit
rm -rf "$work"
"$source/scripts/release" "$first"
"$source/scripts/release" "$second"

status=0
archive=$(basename "$first"/gradix-*-win32.zip)
for file in build/gradix.exe build/release/gradix.exe "$archive" SHA256SUMS; do
  if cmp "$first/$file" "$second/$file"; then
    echo "same $file"
  else
    status=1
  fi
done
exit $status
