#!/usr/bin/env python3
"""gradix.exe's version resource and manifest, read back from the file, under Wine:

    resources.py --windres WINDRES --gradix PATH --version X.Y --source DIR [--revision COMMIT]
                 --wrapper "COMMAND..."

The version resource gives the project's version (X.Y.0.0 in numbers, X.Y in text), the commit
the program was built from (SourceRevision, whole, and in ProductVersion "X.Y (abcdef0)" with
its first seven characters: COMMIT where the build was given one, else the commit checked out
in DIR, the source tree, or "unknown" where DIR is no checkout of its own), the product and file
names, a description and the copyright, and its version and copyright are those that the banner
shows when the program runs (in a prefix without the editor, the run ends at once). The manifest
is well-formed XML that runs the program as invoker and names the same version.
"""

import argparse
import os
import re
import shlex
import subprocess
import sys
import xml.etree.ElementTree as ElementTree

ASM_V1 = "{urn:schemas-microsoft-com:asm.v1}"
ASM_V3 = "{urn:schemas-microsoft-com:asm.v3}"
# What a run of windres or of the program may take at most (a second, measured): past it, the
# check fails with subprocess' TimeoutExpired.
GUARD_SECONDS = 60


def version_resource(windres, exe):
    """The numbers and the strings of the version resource, as windres writes it back (none
    where the file has no resources)."""
    script = subprocess.run([windres, "-i", exe, "-O", "rc"], stdout=subprocess.PIPE,
                            env=dict(os.environ, LC_ALL="C"),
                            timeout=GUARD_SECONDS).stdout.decode("latin-1")
    numbers = dict(re.findall(r"^ (FILEVERSION|PRODUCTVERSION) ([\d, ]+)$", script, re.M))
    numbers = {key: value.replace(" ", "") for key, value in numbers.items()}
    strings = dict(re.findall(r'^\s+VALUE "(\w+)", "(.*)"$', script, re.M))
    return numbers, strings


def checked_out(source):
    """The commit checked out in SOURCE where SOURCE is the top of a git checkout, else
    "unknown"."""
    try:
        found = subprocess.run(["git", "-C", source, "rev-parse", "--show-toplevel",
                                "--verify", "HEAD"], capture_output=True, text=True, check=True,
                               timeout=GUARD_SECONDS).stdout.split()
    except (OSError, subprocess.CalledProcessError):
        return "unknown"
    if len(found) != 2 or os.path.realpath(found[0]) != os.path.realpath(source):
        return "unknown"
    return found[1]


def manifest(exe):
    """The manifest, parsed: the only XML document in the file."""
    with open(exe, "rb") as f:
        data = f.read()
    start = data.find(b"<?xml")
    end = data.find(b"</assembly>", start)
    if start < 0 or end < 0:
        return None
    return ElementTree.fromstring(data[start:end + len(b"</assembly>")])


def banner(wrapper, exe):
    # Wine sets the prefix's user locale from the environment whenever a program starts: in the
    # C locale this run leaves it as the other tests in the prefix have it.
    env = dict(os.environ, LC_ALL="C")
    run = subprocess.run(shlex.split(wrapper) + [exe], input=b"\r\n", stdout=subprocess.PIPE,
                         env=env, timeout=GUARD_SECONDS)
    text = run.stdout.decode("latin-1")
    version = re.search(r"^# Gradix v(\S+) ", text, re.M)
    copyright = re.search(r"^# (Copyright .*?) *#\r?$", text, re.M)
    return version and version.group(1), copyright and copyright.group(1)


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("--windres", required=True)
    parser.add_argument("--gradix", required=True)
    parser.add_argument("--version", required=True)
    parser.add_argument("--source", required=True)
    parser.add_argument("--revision", default="")
    parser.add_argument("--wrapper", required=True)
    args = parser.parse_args()

    parts = args.version.split(".")
    four = (parts + ["0"] * 4)[:4]
    numbers, strings = version_resource(args.windres, args.gradix)
    shown_version, shown_copyright = banner(args.wrapper, args.gradix)
    commit = args.revision or checked_out(args.source)
    expected = {
        "FILEVERSION": ",".join(four),
        "PRODUCTVERSION": ",".join(four),
        "FileVersion": args.version,
        "ProductVersion": "%s (%s)" % (args.version, commit[:7]),
        "SourceRevision": commit,
        "ProductName": "Gradix",
        "OriginalFilename": "gradix.exe",
        "InternalName": "gradix",
        "LegalCopyright": shown_copyright,
        "banner's version": args.version,
    }
    found = dict(numbers, **strings, **{"banner's version": shown_version})
    failures = [f"{key}: {found.get(key)!r}, expected {value!r}"
                for key, value in expected.items() if found.get(key) != value]
    for key in ("FileDescription", "CompanyName"):
        if not strings.get(key):
            failures.append(f"{key}: missing")
    if not shown_copyright:
        failures.append("the banner shows no copyright")

    document = manifest(args.gradix)
    if document is None:
        failures.append("no manifest")
    else:
        identity = document.find(ASM_V1 + "assemblyIdentity")
        if identity is None or identity.get("version") != ".".join(four):
            failures.append("manifest: assemblyIdentity without version " + ".".join(four))
        level = document.find(f".//{ASM_V3}requestedExecutionLevel")
        if level is None or level.get("level") != "asInvoker":
            failures.append("manifest: no requestedExecutionLevel asInvoker")

    for failure in failures:
        print("FAIL", failure)
    if not failures:
        print("ok  ", ", ".join(f"{key} {value}" for key, value in sorted(strings.items())))
    return 1 if failures else 0


if __name__ == "__main__":
    sys.exit(main())
