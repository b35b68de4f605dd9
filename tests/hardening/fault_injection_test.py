#!/usr/bin/env python3
"""A fault at every editor call: a reference level is run once to count the Invokes the editor
receives, then once for every N of them with the N-th Invoke failing: with a failure status, with
an editor exception, and with a success code other than S_OK. Every such run must end with the
"Unexpected Error." block and status 1, the failing Invoke must be the last call the editor
sees, and when the editor's application object is freed no object of it may still be held.

    fault_injection_test.py --gradix PATH --members PATH [--wrapper COMMAND] [--winepath]
"""

import concurrent.futures
import os
import re
import sys
import unittest

sys.dont_write_bytecode = True  # nothing written beside the sources
import harness  # noqa: E402
from runner.checks import debug_channel  # noqa: E402

# Two sectors of floors and walls, with and without the floor flag, so that with removal on the
# run reads and writes flags both ways and calls every member the program uses.
REFERENCE_LEVEL = """\
mapmode I4:3
sector
surface 0 0 1 4          # a floor without the flag: gains it
surface 1 0 0 5          # a wall with the flag: loses it
surface 0 0.5 0.866 6    # a ramp of 30 degrees: gains it
sector
surface 0 0 1 5          # a floor with the flag: kept
surface 0 1 0 0          # a wall without the flag: kept
"""
# Default angle, all surfaces, removal on, Enter at the end (or in the error exit).
ANSWERS = b"\r\nA\r\nY\r\n\r\n"

FAULTS = [
    ("status", "status 0x80004005", "fail 0x80004005"),
    ("exception", "exception Fault injected at this call.", "fail 0x80020009"),
    # A success code other than S_OK is no success for a late-bound call.
    ("success code", "status 0x00000001", "fail 0x00000001"),
]

# Members that a run over every surface, on an editor recent enough, does not call: the
# selection's.
NOT_CALLED_HERE = {"nmultiselected", "getselectedsf"}


# How the program names the editor's objects on the debugger's channel, from the log's names:
# app, level, sectorS, surfaceS.I.
def object_named(logged):
    if logged == "app":
        return "the application"
    if logged == "level":
        return "the level"
    if logged.startswith("sector"):
        return "sector " + logged[len("sector"):]
    sector, surface = logged[len("surface"):].split(".")
    return "surface %s of sector %s" % (surface, sector)


# What the program's line on the debugger's channel says of a fault, from the log's name of the
# object and the member as it was sent (the lookup line), and the fault's kind.
def diagnosis(logged_object, sent, fault):
    call = 'gradix: Unexpected Error. in (\\w+): "%s" on %s failed: ' % (
        re.escape(sent), re.escape(object_named(logged_object)))
    if fault == "exception":
        return call + re.escape('the editor\'s exception 0x80004005 from "jedsim", help '
                                'context 0: Fault injected at this call')
    return call + {"status": "0x80004005 ", "success code": "0x00000001 "}[fault] + ".*"


# Lines the editor writes on its own after the program's last call.
AFTER_LAST_CALL = ("free ", "end", "held ", "mapmode ", "surface ")


class FaultAtEveryCall(unittest.TestCase):
    @classmethod
    def setUpClass(cls):
        cls.reference = harness.run(REFERENCE_LEVEL, ANSWERS)
        cls.count = len(cls.reference.invokes())
        runs = [(n, name, how, outcome) for n in range(1, cls.count + 1)
                for name, how, outcome in FAULTS]
        workers = max(2, min(16, os.cpu_count() or 2))
        # Every name the program looks up; the editor matches names in any letter case.
        cls.names = sorted({line.split()[2].lower() for line in cls.reference.log
                            if line.startswith("lookup ")})
        with concurrent.futures.ThreadPoolExecutor(workers) as pool:
            results = pool.map(
                lambda r: harness.run(REFERENCE_LEVEL + "failat %d %s\n" % (r[0], r[2]), ANSWERS),
                runs)
            cls.runs = list(zip(runs, results))
            unknown = pool.map(
                lambda name: harness.run(REFERENCE_LEVEL + "fail * %s unknown\n" % name, ANSWERS),
                cls.names)
            cls.unknown = list(zip(cls.names, unknown))

    def test_the_reference_run_is_complete(self):
        ref = self.reference
        self.assertEqual(ref.status, 0, ref.describe())
        self.assertIn(b"Surfaces Processed: 5.\r\n", ref.stdout)
        self.assertIn(b"Floor Flag Added to 2 Surface(s).\r\n", ref.stdout)
        self.assertIn(b"Floor Flag Removed from 1 Surface(s).\r\n", ref.stdout)
        self.assertEqual(ref.held(), [], ref.describe())
        self.assertIn("mapmode I4:3", ref.state())
        # Every member the editor serves (as the built editor lists them) is called but those
        # of NOT_CALLED_HERE, so that every kind of call gets its fault. The editor logs each
        # member in its own spelling, whatever the letter case sent.
        members = {line.split()[2].lower() for line in ref.invokes()}
        expected = harness.editor_members() - NOT_CALLED_HERE
        self.assertIn("surfflags", expected)
        self.assertEqual(expected - members, set(), members)

    def test_every_call_can_fail(self):
        survived = 0
        for (n, name, _, outcome), result in self.runs:
            with self.subTest(call=n, fault=name, invoke=self.reference.invokes()[n - 1]):
                self.assertEqual(result.status, 1, result.describe())
                self.assertTrue(result.stdout.endswith(harness.ERROR_BLOCK), result.describe())
                self.assertEqual(result.stdout.count(b"Error:"), 1, result.describe())
                invokes = result.invokes()
                self.assertEqual(len(invokes), n, result.describe())
                self.assertTrue(invokes[-1].endswith("=> " + outcome), invokes[-1])
                # Nothing reaches the editor after the failed call: no lookup, no invoke.
                after = result.log[result.log.index(invokes[-1]) + 1:]
                self.assertEqual([l for l in after if not l.startswith(AFTER_LAST_CALL)], [],
                                 result.describe())
                self.assertIsNotNone(result.state(), "no end line: " + result.describe())
                self.assertEqual(result.held(), [], result.describe())
                # The debugger's channel names the call that failed, as it was sent, and the
                # object it was made on.
                logged_object = invokes[-1].split()[1]
                lookup = [l for l in result.log if l.startswith("lookup " + logged_object + " ")
                          and l.split()[2].lower() == invokes[-1].split()[2].lower()][-1]
                channel = debug_channel(result.stderr, not harness.native())
                self.assertEqual(len(channel), 1, result.describe())
                self.assertRegex(channel[0][0], "^" + diagnosis(logged_object, lookup.split()[2],
                                                                name) + "$")
                survived += 1
        print("\nfaults survived: %d of %d (%d calls, %d kinds of fault)" %
              (survived, len(self.runs), self.count, len(FAULTS)), file=sys.stderr)

    def test_every_name_can_be_unknown(self):
        # The editor answers DISP_E_UNKNOWNNAME for the name (any object): the run ends at its
        # first lookup, which is the last thing the editor sees.
        for name, result in self.unknown:
            with self.subTest(name=name):
                self.assertEqual(result.status, 1, result.describe())
                self.assertTrue(result.stdout.endswith(harness.ERROR_BLOCK), result.describe())
                calls = [l for l in result.log if l.startswith(("lookup ", "invoke "))]
                self.assertTrue(calls[-1].startswith("lookup ") and
                                calls[-1].lower().endswith(" %s unknown" % name), calls[-1:])
                _, logged_object, sent, _ = calls[-1].split()
                channel = debug_channel(result.stderr, not harness.native())
                self.assertEqual([line for line, _ in channel], [
                    'gradix: Unexpected Error. in %s: "%s" on %s failed: 0x80020006 Method \'%s\' '
                    'not supported by automation object' % (
                        # each name's first lookup: the application's in the connection,
                        # every other in the traversal
                        "ConnectToHost" if logged_object == "app" else "ProcessSurfaces",
                        sent, object_named(logged_object), sent)], result.describe())
                self.assertEqual(result.held(), [], result.describe())


if __name__ == "__main__":
    unittest.main(argv=harness.parse_arguments(), verbosity=2)
