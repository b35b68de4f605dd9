#!/usr/bin/env python3
"""A crash of Wine's own at the end of a run is told from a failure of the program's:

    signalled.py --runner TRANSCRIPT.PY --gradix PATH --members PATH --wrapper "COMMAND..." CASES

The transcript runner runs CASES (tests/wine/signalled.cases) under a wrapper that ends with
SIGSEGV once the program has ended, whatever it did (the list of the editor's members, which the
runner takes from jedsim-members under the same wrapper, is left as it ends). A case whose run is complete and correct but
for that end is printed as `crash`, counted as passed and listed in the file that
GRADIX_SIGNALLED names; a case whose run is wrong as well fails, with the signal among its
problems. The runner's own bounds hold every run.
"""

import argparse
import os
import re
import subprocess
import sys
import tempfile

GUARD_SECONDS = 300


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("--runner", required=True)
    parser.add_argument("--gradix", required=True)
    parser.add_argument("--members", required=True)
    parser.add_argument("--wrapper", required=True)
    parser.add_argument("cases")
    opts = parser.parse_args()
    with tempfile.TemporaryDirectory(prefix="gradix-signalled-") as tmp:
        listed = os.path.join(tmp, "signalled.txt")
        program = os.path.basename(opts.gradix)
        wrapper = ("sh -c '\"$@\"; s=$?; case \"$*\" in *%s) kill -SEGV $$;; esac; exit $s' "
                   "ends-by-signal %s" % (program, opts.wrapper))
        run = subprocess.run(
            [sys.executable, opts.runner, "--gradix", opts.gradix, "--members", opts.members,
             "--wrapper", wrapper, "--winepath", opts.cases],
            stdout=subprocess.PIPE, stderr=subprocess.STDOUT,
            env=dict(os.environ, GRADIX_SIGNALLED=listed), timeout=GUARD_SECONDS)
        out = run.stdout.decode("utf-8", "replace")
        lines = open(listed).read().splitlines() if os.path.exists(listed) else []
    problems = []
    crash = re.search(r"^crash \S+ a complete, correct run\n     Wine ended the program with "
                      r"SIGSEGV after a complete, correct run \(exit status -11, expected 0\)",
                      out, re.M)
    if not crash:
        problems.append("the complete, correct run is not reported as Wine's crash")
    failed = re.search(r"^FAIL \S+ a run that the case does not expect\n((?:     .*\n)*)", out, re.M)
    if not failed or "     exit status -11, expected 0" not in failed.group(1).splitlines():
        problems.append("the wrong run does not fail with the signal among its problems")
    if not out.rstrip().endswith("1 passed, 1 failed") or run.returncode != 1:
        problems.append("the count is not 1 passed, 1 failed with status 1 (status %d)"
                        % run.returncode)
    if len(lines) != 1 or not lines[0].endswith(
            "signalled.cases a complete, correct run: Wine ended the program with SIGSEGV after a "
            "complete, correct run (exit status -11, expected 0): not counted as a failure"):
        problems.append("GRADIX_SIGNALLED does not list exactly the complete, correct run: %r"
                        % lines)
    if problems:
        print("\n".join(problems))
        print("the runner's output:\n" + out)
        return 1
    print("a crash of Wine's at the end is reported as such; a wrong run still fails")
    return 0


if __name__ == "__main__":
    sys.exit(main())
