#!/usr/bin/env python3
"""clang-tidy (.clang-tidy) on the program's and jedsim's own sources, src/ and standin/ less
their tests, with a build's compile commands: the `tidy` target of a native build.

    tidy.py RUN-CLANG-TIDY BUILD-DIR SOURCE-DIR

Warnings as errors are the compiler's business, not clang-tidy's: they are turned off for it.
As many files are checked at a time as this process may use processors. The last line says how
many files were checked, and the findings are listed again above it; the status is 1 when there
were any."""

import json
import os
import re
import subprocess
import sys


def sources(build, source):
    """The program's and jedsim's own files in BUILD's compile commands, as absolute paths."""
    with open(os.path.join(build, "compile_commands.json"), encoding="utf-8") as f:
        entries = json.load(f)
    own = tuple(os.path.join(os.path.abspath(source), d) + os.sep for d in ("src", "standin"))
    found = set()
    for entry in entries:
        path = os.path.abspath(os.path.join(entry["directory"], entry["file"]))
        if path.startswith(own) and not path.endswith("_test.cpp"):
            found.add(path)
    return sorted(found)


def main():
    tool, build, source = sys.argv[1:4]
    files = sources(build, source)
    if not files:
        print("clang-tidy: no file of src/ or standin/ in %s/compile_commands.json" % build)
        return 1
    # run-clang-tidy takes each file as a regular expression on the path.
    cmd = [tool, "-p", build, "-j", str(len(os.sched_getaffinity(0))), "-quiet",
           "-extra-arg=-Wno-error"] + ["^%s$" % re.escape(f) for f in files]
    ran = subprocess.run(cmd, stdout=subprocess.PIPE, stderr=subprocess.STDOUT)
    output = ran.stdout.decode("utf-8", "replace")
    sys.stdout.write(output)
    if ran.returncode != 0:
        findings = [re.sub(r"\x1b\[[0-9;]*m", "", line) for line in output.splitlines()
                    if "warning:" in line or "error:" in line]
        print("\n".join(findings))
        print("clang-tidy: findings above, in %d files" % len(files))
        return 1
    print("clang-tidy: %d files, no findings" % len(files))
    return 0


if __name__ == "__main__":
    sys.exit(main())
