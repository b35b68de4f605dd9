#!/usr/bin/env python3
"""Standard streams that fail and answers out of the ordinary: output to a full device or to a
pipe whose reader has gone, input closed or unreadable, an answer of 16 MiB, an answer with no
line end at all. No run may hang or die by a signal; a failed stream ends with status 1 and lets
go of every editor object.

    streams_test.py --gradix PATH
"""

import os
import sys
import unittest

sys.dont_write_bytecode = True  # nothing written beside the sources
import harness  # noqa: E402
from runner.checks import debug_channel  # noqa: E402

# A floor, a wall and a surface at 36.87 degrees, which lies below the default angle (45) but not
# below 30: its flags tell whether an angle answer of 30 was taken.
LEVEL = """\
sector
surface 0 0 1 4
surface 1 0 0 5
surface 0 0.6 0.8 2
"""
REST = b"\r\nA\r\nN\r\n\r\n"
STATE_AT_30 = ["surface 0 0 flags I4:5", "surface 0 1 flags I4:5", "surface 0 2 flags I4:2"]
MIB = 1 << 20
BLOCK = 128  # the program writes a file or a pipe in blocks of this size


def flags(result):
    return [line for line in (result.state() or []) if line.startswith("surface ")]


class FailingStreams(unittest.TestCase):
    def test_a_failed_stream_ends_the_run_with_status_1(self):
        cases = [
            # name, stdin_from, stdout_to
            ("output to /dev/full", "pipe", "full"),
            ("output to a pipe whose reader has gone", "pipe", "broken-pipe"),
            ("input closed", "closed", "pipe"),
            ("input a directory: every read fails", "directory", "pipe"),
            ("output closed", "pipe", "closed"),
            ("input closed and output to /dev/full", "closed", "full"),
        ]
        for name, stdin_from, stdout_to in cases:
            with self.subTest(name):
                result = harness.run(LEVEL, b"30" + REST, stdin_from=stdin_from,
                                     stdout_to=stdout_to)
                self.assertEqual(result.status, 1, result.describe())  # not a signal either
                # Standard error is the debugger's channel: one line says why the run ended.
                channel = debug_channel(result.stderr, False)
                self.assertEqual(len(channel), 1, result.describe())
                self.assertRegex(channel[0][0], r"^gradix: Unexpected Error\. in (ShowBanner|"
                                 r"AskOptions): Console (write|read) failed \(error \d+\)$")
                # The editor object may not have been made (output fails in the banner), but if
                # it was, every reference to it is gone.
                if result.log:
                    self.assertIsNotNone(result.state(), result.describe())
                    self.assertEqual(result.held(), [], result.describe())

    def test_output_lost_only_at_the_final_flush_ends_with_status_1(self):
        # Into a file or a pipe the output goes in whole blocks until shut-down writes out the
        # rest: here every block is taken, and only that last write fails.
        answers = b"30\r\nA\r\nN\r\n"
        whole = harness.run(LEVEL, answers + b"\r\n")
        self.assertEqual(whole.status, 0, whole.describe())
        blocks = len(whole.stdout) - len(whole.stdout) % BLOCK
        self.assertGreater(blocks, 0)
        self.assertLess(blocks, len(whole.stdout), "the output must end in a part of a block")
        cases = [
            # name, stdout_to
            ("a pipe whose reader takes the whole blocks and goes before the end", "pipe"),
            ("a file that is full after the whole blocks", "file"),
        ]
        for name, stdout_to in cases:
            with self.subTest(name):
                # The last answer, Enter at the end, comes once the reader has gone.
                result = harness.run(LEVEL, answers, stdout_to=stdout_to, stdout_limit=blocks,
                                     stdin_after=b"\r\n")
                self.assertEqual(result.status, 1, result.describe())
                self.assertEqual(result.stdout, whole.stdout[:blocks], result.describe())
                # A complete run whose end is lost says so, in its one line on the channel.
                channel = debug_channel(result.stderr, False)
                self.assertEqual(len(channel), 1, result.describe())
                self.assertRegex(channel[0][0], r"^gradix: the output could not be written out "
                                 r"at the end: Console write failed \(error \d+\)$")

    def test_a_failed_read_shows_the_error_block(self):
        result = harness.run(LEVEL, stdin_from="directory")
        self.assertEqual(result.status, 1, result.describe())
        self.assertIn(b"Angle: " + harness.ERROR_BLOCK, result.stdout)
        self.assertEqual(result.log[-1], "surface 0 2 flags I4:2")
        self.assertRegex(result.stderr.decode(), r"^gradix: Unexpected Error\. in AskOptions: "
                         r"Console read failed \(error \d+\)\n$")


class UnusualAnswers(unittest.TestCase):
    def test_an_answer_of_16_mib_is_taken_with_memory_near_its_size(self):
        # An ASan build keeps freed blocks aside for a while; what is measured here is the
        # program's own memory, so that build is told to give them back at once.
        asan = os.environ.get("ASAN_OPTIONS", "")
        env = {"ASAN_OPTIONS": (asan + ":" if asan else "") + "quarantine_size_mb=0"}
        small = harness.run(LEVEL, b"30" + REST, env=env, measure=True)
        huge = harness.run(LEVEL, b" " * (16 * MIB) + b"30" + REST, env=env, measure=True)
        for result in (small, huge):
            self.assertEqual(result.status, 0, result.describe())
            self.assertNotIn(b"Error:", result.stdout)
            self.assertEqual(flags(result), STATE_AT_30, result.describe())
        growth = huge.peak_rss - small.peak_rss
        print("\npeak RSS: %.1f MiB with a short answer, %.1f MiB with 16 MiB of blanks "
              "(%.2f times the answer's size more)" %
              (small.peak_rss / MIB, huge.peak_rss / MIB, growth / (16 * MIB)), file=sys.stderr)
        # The answer is held once, in a string that may grow by doubling and be copied once on
        # the way: three times its size covers that, while a second copy of it on every block,
        # or a copy in UTF-16 beside it, goes beyond.
        self.assertLess(growth, 3 * 16 * MIB)

    def test_an_answer_without_a_line_end(self):
        cases = [
            ("angle at the end of input", b"30", STATE_AT_30),
            ("16 MiB of blanks and the angle at the end of input",
             b" " * (16 * MIB) + b"30", STATE_AT_30),
            ("a refused angle at the end of input", b"30 ", None),
        ]
        for name, stdin, state in cases:
            with self.subTest(name):
                result = harness.run(LEVEL, stdin)
                if state is None:
                    self.assertEqual(result.status, 1, result.describe())
                    self.assertTrue(result.stdout.endswith(harness.ERROR_BLOCK), result.describe())
                    continue
                # The rest of the answers are empty: defaults, and the last wait returns at once.
                self.assertEqual(result.status, 0, result.describe())
                self.assertTrue(result.stdout.endswith(b"Press Enter to Exit.\r\n"),
                                result.describe())
                self.assertNotIn(b"Invalid answer", result.stdout)
                self.assertEqual(flags(result), state, result.describe())
                self.assertEqual(result.held(), [])


if __name__ == "__main__":
    harness.main()
