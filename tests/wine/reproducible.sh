#!/usr/bin/env bash
# Two release builds of the commit checked out (scripts/release), in folders of different names
# and depths, give the same bytes: gradix.exe as linked and as stripped, the archive and
# SHA256SUMS. The archive holds gradix.exe, README-win32.txt (with what to do when something
# goes wrong) and LICENSE, each unpacked as a plain file of mode 0644; with WINDRES, gradix.exe's
# version resource names the commit, and a tree without history (the release's own export of
# the sources) names none: "unknown".
#   reproducible.sh WORK-FOLDER [WINDRES]
# What is built is the commit: changes not yet committed are not part of the comparison. Ends
# with status 77 (skipped) outside a git checkout.
set -euo pipefail
source=$(cd "$(dirname "$0")/../.." && pwd)
work=$(realpath -m "$1")
windres=${2-}
if ! git -C "$source" rev-parse --verify HEAD >/dev/null 2>&1; then
  echo "not a git checkout: nothing to compare"
  exit 77
fi
commit=$(git -C "$source" rev-parse --verify HEAD)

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

# What the archive holds: its files with the modes that unzip gives them (those of a Unix
# entry; an entry of another system unpacks as unzip's umask leaves it), and their texts.
mkdir "$work/unpacked"
listed=$(python3 - "$first/$archive" "$work/unpacked" <<'PY'
import sys, zipfile
with zipfile.ZipFile(sys.argv[1]) as archive:
    archive.extractall(sys.argv[2])
    print(" ".join("%s %s" % (entry.filename, oct(entry.external_attr >> 16)
                              if entry.create_system == 3 else "(no mode)")
                   for entry in archive.infolist()))
PY
)
if [ "$listed" = "gradix.exe 0o100644 README-win32.txt 0o100644 LICENSE 0o100644" ]; then
  echo "archive: $listed"
else
  echo "the archive holds: $listed; expected gradix.exe, README-win32.txt and LICENSE, each a"\
       "plain file of mode 0644 (0o100644)"
  status=1
fi
for message in "Unexpected Error." \
    "This is a Jed plugin. It should only be used inside from the Jed environment." \
    "This plugin requires Jed Version 0.8+, you have version" "No Surface Selected" \
    "DebugView" "Save your level before you run Gradix"; do
  if ! grep -qF -- "$message" "$work/unpacked/README-win32.txt"; then
    echo "README-win32.txt does not say: $message"
    status=1
  fi
done
if ! grep -q "^MIT License" "$work/unpacked/LICENSE"; then
  echo "LICENSE is not the MIT License"
  status=1
fi

if [ -n "$windres" ]; then
  # The commit in the version resource; and none from a tree without history.
  named=$("$windres" -i "$first/build/release/gradix.exe" -O rc |
          sed -n 's/^ *VALUE "SourceRevision", "\(.*\)"$/\1/p')
  if [ "$named" = "$commit" ]; then
    echo "gradix.exe names its commit, $named"
  else
    echo "gradix.exe names the commit '$named', not $commit"
    status=1
  fi
  cmake -DSOURCE="$first/source" -DOUTPUT="$work/no-history.h" -DVERSION=1.0 \
        -DGIT="$(command -v git)" -P "$source/cmake/source-revision.cmake"
  if grep -qx '#define GRADIX_SOURCE_REVISION "unknown"' "$work/no-history.h"; then
    echo "a tree without history names no commit: unknown"
  else
    echo "a tree without history: $(grep SOURCE_REVISION "$work/no-history.h")"
    status=1
  fi
fi
exit $status
