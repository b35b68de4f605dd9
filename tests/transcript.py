#!/usr/bin/env python3
r"""Transcript tests for gradix: for each case a jedsim scenario, the bytes on standard input, and
the exact bytes expected on standard output, the exit status and the editor's log.

    transcript.py --gradix PATH --members PATH [--wrapper "wine"] [--winepath] [--server PATH]
                  [-k TEXT] FILE...
    transcript.py --update --gradix PATH --members PATH [-k TEXT] FILE...
    transcript.py --count FILE...

--members names jedsim-members, the built editor's list of its members (run under the wrapper),
against which the names in the cases' log patterns are checked. Every case runs the program
once, with its scenario written to a temporary file named by JEDSIM_LEVEL (left unset for the
built-in demo level) and a fresh log named by JEDSIM_LOG
(both converted with `winepath -w` under --winepath). The environment is the runner's own without
LANG, LANGUAGE, LC_* and JEDSIM_*, plus what the case sets. Standard input is a pipe (never a
terminal) that carries the case's bytes and is then closed. With --server, the editor's local
server (jedsim.exe) is started under the wrapper for each case, in the case's environment, and
the program only once the server says it serves (JEDSIM_READY): the program's request for the
editor then reaches that fresh server at once, as it reaches a running JED. With --wrapper the log
may be finished by a server process after the program has exited: the runner then waits, a few
seconds at most, until no process of the run (one that carries the case's JEDSIM_LOG) is left; a
server of its own that still runs then is withdrawn (it ends at once unless it made an object
that is still held). It reads the program's pipes for a few seconds at most after the program
has ended: a server of the run that still holds them then (one that Wine started but that no
object was asked of) is stopped, and a note says so, as it does for a server that outlives its
client by more than those few seconds. A
program that has not ended after a minute hangs: it is ended, with every process of its run, and
its case fails. When the program
could not reach the editor at all (it says it runs outside of it, and no log was written) where
a case expects the editor, that case fails and the cases after it are not run but counted as
failed: they could only fail the same way. Under --winepath, a case whose program did all it
should but was then ended by a signal of the host (a crash of Wine's own as the process exits)
is no failure of the program's: it is printed as `crash`, counted as passed, and added to the
file that GRADIX_SIGNALLED names, if any, for the suite to list. One line is printed per case,
then `N passed, N failed`; the exit status is 1 when any case failed. -k runs only the cases whose
name contains TEXT. --count runs nothing and prints each file's number of cases (the Wine suite
spreads the files over its prefixes by it). --update runs the cases and rewrites in each FILE the
standard output, whole log and state of the cases whose own values no longer match
(runner/update.py says what it keeps and what it leaves), then runs those cases again.


The case format is described in runner/cases.py.
"""

import argparse
import os
import sys

sys.dont_write_bytecode = True  # nothing written beside the sources
from runner.cases import read_cases  # noqa: E402
from runner.members import editor_members  # noqa: E402
from runner.run import Runner  # noqa: E402
from runner.texts import CaseError  # noqa: E402
from runner.update import update  # noqa: E402


def update_files(paths, runner, members, only):
    clean = True
    for path in paths:
        try:
            report, passes = update(path, runner, members, only)
        except (CaseError, OSError) as e:
            report, passes = ["FAIL %s: %s" % (path, e)], False
        print("%s: %s" % (path, "passes" if passes else "still fails"))
        for line in report:
            print("  " + line)
        clean = clean and passes
    return 0 if clean else 1


def main():
    parser = argparse.ArgumentParser(description="Runs gradix transcript cases.")
    parser.add_argument("--gradix", help="the program to run")
    parser.add_argument("--wrapper", help='a command to run it under, e.g. "wine"')
    parser.add_argument("--winepath", action="store_true",
                        help="hand the program Windows paths (winepath -w)")
    parser.add_argument("--members",
                        help="jedsim-members, which lists the editor's members (run under the "
                             "wrapper)")
    parser.add_argument("--server",
                        help="the editor's local server, started under the wrapper for each case")
    parser.add_argument("-k", dest="only", help="run only the cases whose name contains this")
    parser.add_argument("--update", action="store_true",
                        help="rewrite the expected output, log and state of failing cases")
    parser.add_argument("--count", action="store_true",
                        help="run nothing: print each file's number of cases, as NNNNN FILE")
    parser.add_argument("files", nargs="+", metavar="FILE")
    opts = parser.parse_args()
    if opts.count:
        for path in opts.files:
            try:
                count = len(read_cases(path))
            except (CaseError, OSError):
                count = 0  # its test says what is wrong with it
            print("%05d %s" % (count, path))
        return 0
    if not opts.gradix or not opts.members:
        parser.error("--gradix and --members are required")

    runner = Runner(opts)
    try:
        members = editor_members(opts.members, runner.wrapper)
    except CaseError as e:
        print("FAIL %s" % e)
        return 1
    if opts.update:
        return update_files(opts.files, runner, members, opts.only)
    passed = failed = 0
    signalled = []
    for path in opts.files:
        try:
            cases = read_cases(path, members)
        except (CaseError, OSError) as e:
            print("FAIL %s: %s" % (path, e))
            failed += 1
            continue
        for case in cases:
            if opts.only and opts.only not in case.name:
                continue
            label = "%s %s" % (case.where, case.name)
            if runner.unreachable:
                failed += 1
                print("FAIL %s (not run: the editor could not be reached)" % label)
                continue
            outcome = runner.run(case)
            problems = outcome.problems
            if outcome.signalled:
                signalled.append("%s %s: %s\n" % (os.path.abspath(path), case.name,
                                                  outcome.signalled))
                passed += 1
                print("crash " + label)
                print("     " + outcome.signalled)
            elif problems:
                failed += 1
                print("FAIL " + label)
                for p in problems:
                    print("     " + p)
            else:
                passed += 1
                print("ok   " + label)
            sys.stdout.flush()
    if runner.leftover_servers:
        print("note: %d server(s) that no object was asked of held the program's output after it"
              " had ended, or outlived it, and were stopped" % runner.leftover_servers)
    if signalled:
        print("note: %d case(s) passed whose program Wine then ended with a signal (\"crash\" "
              "above)" % len(signalled))
        if os.environ.get("GRADIX_SIGNALLED"):
            with open(os.environ["GRADIX_SIGNALLED"], "a") as f:
                f.writelines(signalled)
    print("%d passed, %d failed" % (passed, failed))
    return 1 if failed else 0


if __name__ == "__main__":
    sys.exit(main())
