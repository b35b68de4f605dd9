#!/usr/bin/env python3
"""The differential test: the probe built on the portable layer against the probe built on
Windows' oleaut32 (run under Wine), in the en-US and the de-DE locale.

    compare.py --native PROBE --windows PROBE.EXE --wrapper "wine-run PREFIX" --allowed FILE

Both probes print the same table of values and operations; every line must agree, but for the
differences that FILE allows (see the file for its form and reasons). Prints, per locale, how
many lines were compared and how many agree, then every difference that is not allowed; the
exit status is 1 when there is one, or when an allowed difference no longer occurs.
"""
import argparse
import os
import re
import shlex
import subprocess
import sys

LOCALES = ("en_US.UTF-8", "de_DE.UTF-8")


def read_allowed(path):
    """The allowed differences, (value pattern, operation pattern), in file order; the reasons
    are the file's comments."""
    entries = []
    with open(path, encoding="utf-8") as f:
        for line in f:
            line = line.rstrip("\n")
            if line.strip() and not line.startswith("#"):
                value, operation = line.split("\t")
                entries.append((re.compile(value), re.compile(operation)))
    return entries


def run(command, locale):
    env = {k: v for k, v in os.environ.items()
           if not k.startswith("LC_") and k not in ("LANG", "LANGUAGE")}
    env["LC_ALL"] = locale
    out = subprocess.run(command, env=env, stdout=subprocess.PIPE, stdin=subprocess.DEVNULL,
                         check=True).stdout
    # The Windows probe writes CR LF; texts may be in any code page, so bytes are kept as such.
    return out.replace(b"\r\n", b"\n").decode("latin-1").splitlines()


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("--native", required=True)
    parser.add_argument("--windows", required=True)
    parser.add_argument("--wrapper", default="")
    parser.add_argument("--allowed", required=True)
    args = parser.parse_args()

    allowed = read_allowed(args.allowed)
    used = [False] * len(allowed)
    failed = False
    for locale in LOCALES:
        native = run([args.native], locale)
        windows = run(shlex.split(args.wrapper) + [args.windows], locale)
        if len(native) != len(windows):
            print(f"{locale}: the probes print {len(native)} and {len(windows)} lines")
            return 1
        same = permitted = 0
        unexpected = []
        for mine, theirs in zip(native, windows):
            value, operation, outcome = mine.split("\t")
            their_value, their_operation, their_outcome = theirs.split("\t")
            if (value, operation) != (their_value, their_operation):
                print(f"{locale}: the tables differ at {value} {operation}")
                return 1
            if outcome == their_outcome:
                same += 1
                continue
            match = next((i for i, (v, o) in enumerate(allowed)
                          if v.fullmatch(value) and o.fullmatch(operation)), None)
            if match is None:
                unexpected.append(f"  {value}  {operation}\n"
                                  f"      portable layer: {outcome}\n"
                                  f"      oleaut32:       {their_outcome}")
            else:
                used[match] = True
                permitted += 1
        total = len(native)
        print(f"{locale}: {total} lines, {same} identical ({100.0 * same / total:.1f} %), "
              f"{permitted} allowed differences, {len(unexpected)} unexpected")
        for line in unexpected:
            print(line)
        failed = failed or bool(unexpected)
    for (value, operation), hit in zip(allowed, used):
        if not hit:
            print(f"stale allowed difference (matches nothing): {value.pattern}  {operation.pattern}")
            failed = True
    return 1 if failed else 0


if __name__ == "__main__":
    sys.exit(main())
