#!/usr/bin/env python3
"""Makes a release archive and the SHA256SUMS file beside it:

    release-zip.py --source SOURCE-DIR ARCHIVE FILE...

The same files make the same bytes: they go into ARCHIVE at its top level in the order given,
all compressed alike, with one time for all, no owner, and the permissions of a plain file
(0644: read and write for its owner, read for everyone else), as unzip gives them. The time is
SOURCE_DATE_EPOCH's when that is set, else that of the commit checked out in SOURCE-DIR, else
the first a zip file can hold (1980-01-01). SHA256SUMS gives the archive's SHA-256 in the form
that `sha256sum -c` reads.
"""

import argparse
import hashlib
import os
import subprocess
import time
import zipfile

EARLIEST = 315532800  # 1980-01-01 00:00 UTC
UNIX = 3  # the system that made an entry, so that unzip reads its permissions
PLAIN_FILE = 0o100644  # a regular file, rw-r--r--


def archive_time(source):
    if os.environ.get("SOURCE_DATE_EPOCH"):
        return int(os.environ["SOURCE_DATE_EPOCH"])
    try:
        commit = subprocess.run(["git", "-C", source, "log", "-1", "--format=%ct"],
                                capture_output=True, text=True, check=True)
        return int(commit.stdout)
    except (OSError, subprocess.CalledProcessError, ValueError):
        return EARLIEST


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("--source", required=True)
    parser.add_argument("archive")
    parser.add_argument("files", nargs="+")
    args = parser.parse_args()

    stamp = time.gmtime(max(archive_time(args.source), EARLIEST))[:6]
    partial = args.archive + ".partial"
    with zipfile.ZipFile(partial, "w") as archive:
        for path in args.files:
            entry = zipfile.ZipInfo(os.path.basename(path), stamp)
            entry.compress_type = zipfile.ZIP_DEFLATED
            entry.create_system = UNIX
            entry.external_attr = PLAIN_FILE << 16  # the Unix mode, in the upper 16 bits
            with open(path, "rb") as file:
                archive.writestr(entry, file.read(), compresslevel=9)
    os.replace(partial, args.archive)

    with open(args.archive, "rb") as file:
        digest = hashlib.sha256(file.read()).hexdigest()
    sums = os.path.join(os.path.dirname(os.path.abspath(args.archive)), "SHA256SUMS")
    with open(sums, "w", encoding="ascii", newline="\n") as file:
        file.write(f"{digest}  {os.path.basename(args.archive)}\n")


if __name__ == "__main__":
    main()
