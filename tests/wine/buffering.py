#!/usr/bin/env python3
"""Standard output of gradix.exe to a file and to a console, under Wine:

    buffering.py --gradix PATH --wrapper "COMMAND..."

To a file, output leaves in whole 128-byte blocks until shut-down: once the editor has been asked
to update its map (the banner, 835 bytes, is written by then, and nothing after it until the
first prompt is answered) the file holds exactly the first 768 bytes. To a console (a pseudo
terminal, which Wine turns into a console) every write shows at once: each prompt appears
before it is answered, and the whole report before the Enter that ends the run.

Every wait has a bound of its own: a program that never shows what it should, or never ends,
fails the check that waits for it and is ended.
"""

import argparse
import os
import pty
import re
import select
import shlex
import subprocess
import sys
import tempfile
import time
import tty

SCENARIO = "sector\nsurface 0 0 1 4\nsurface 1 0 0 5\n"
BANNER_BYTES = 835
BLOCK = 128
MAP_UPDATED = "invoke app UpdateMap 1 () "
# What one wait may take at most; the whole run takes a second.
GUARD_SECONDS = 60


def winepath(path):
    return subprocess.run(["winepath", "-w", path], stdout=subprocess.PIPE,
                          stderr=subprocess.DEVNULL, check=True,
                          timeout=GUARD_SECONDS).stdout.decode().strip()


def wait_for_line(log_path, start, proc):
    """Waits until the log has a whole line that begins with START; False when the program
    ended, or GUARD_SECONDS went by, first."""
    deadline = time.monotonic() + GUARD_SECONDS
    while time.monotonic() < deadline and proc.poll() is None:
        try:
            with open(log_path, encoding="utf-8", errors="replace") as f:
                if any(line.startswith(start) and line.endswith("\n") for line in f):
                    return True
        except FileNotFoundError:
            pass
        time.sleep(0.05)
    return False


def end(proc):
    """Waits for the program to end, GUARD_SECONDS at most, then ends it: gives its status, or
    None when it had to be ended."""
    try:
        return proc.wait(GUARD_SECONDS)
    except subprocess.TimeoutExpired:
        proc.kill()
        proc.wait()
        return None


def environment(tmp):
    level = os.path.join(tmp, "level.txt")
    with open(level, "w") as f:
        f.write(SCENARIO)
    log = os.path.join(tmp, "jedsim.log")
    env = {k: v for k, v in os.environ.items()
           if not (k in ("LANG", "LANGUAGE") or k.startswith("LC_") or k.startswith("JEDSIM_"))}
    env["JEDSIM_LEVEL"] = winepath(level)
    env["JEDSIM_LOG"] = winepath(log)
    return env, log


def to_file(cmd):
    problems = []
    with tempfile.TemporaryDirectory(prefix="gradix-buffering-") as tmp:
        env, log = environment(tmp)
        out_path = os.path.join(tmp, "out.txt")
        with open(out_path, "wb") as out:
            proc = subprocess.Popen(cmd, stdin=subprocess.PIPE, stdout=out,
                                    stderr=subprocess.DEVNULL, env=env)
            if not wait_for_line(log, MAP_UPDATED, proc):
                problems.append("to a file: the editor was never asked to update its map")
            held = os.path.getsize(out_path)
            expected = BANNER_BYTES // BLOCK * BLOCK
            if held != expected:
                problems.append("to a file: %d bytes out while the program waits at the first "
                                "prompt, expected %d" % (held, expected))
            try:
                proc.stdin.write(b"\r\n\r\n\r\n\r\n")
                proc.stdin.close()
            except BrokenPipeError:
                pass
            status = end(proc)
        with open(out_path, "rb") as f:
            data = f.read()
        if status is None:
            problems.append("to a file: the program did not end within %d s" % GUARD_SECONDS)
        elif status != 0:
            problems.append("to a file: exit status %d" % status)
        if not data.endswith(b"\r\nPress Enter to Exit.\r\n"):
            problems.append("to a file: the output does not end with the report: %r" % data[-80:])
    return problems


class Console:
    """The program on a pseudo terminal; `text` is what it showed, with the terminal's own
    control sequences and carriage returns taken out."""

    def __init__(self, cmd, env):
        master, slave = pty.openpty()
        # Keys reach the console as typed: Enter is a carriage return, not a line feed.
        tty.setraw(slave)
        self.master = master
        self.proc = subprocess.Popen(cmd, stdin=slave, stdout=slave, stderr=slave, env=env,
                                     start_new_session=True)
        os.close(slave)
        self.raw = b""

    @property
    def text(self):
        shown = re.sub(rb"\x1b\[[0-9;?]*[A-Za-z]|\x1b\][^\x07]*\x07|\r", b"", self.raw)
        return shown.decode("latin-1")

    def read(self, deadline):
        """What the console shows next; b"" once it has closed. None when nothing came before
        DEADLINE."""
        ready, _, _ = select.select([self.master], [], [], max(0.0, deadline - time.monotonic()))
        if not ready:
            return None
        try:
            return os.read(self.master, 4096)
        except OSError:
            return b""

    def wait_for(self, text, after=0):
        deadline = time.monotonic() + GUARD_SECONDS
        while text not in self.text[after:]:
            data = self.read(deadline)
            if data is None:
                raise RuntimeError("the console did not show %r within %d s" % (text, GUARD_SECONDS))
            if not data:
                raise RuntimeError("the console closed before it showed %r" % text)
            self.raw += data
        return self.text.index(text, after) + len(text)

    def type(self, keys):
        os.write(self.master, keys)

    def finish(self):
        """Reads the console to its end and gives the program's status; None when it had to be
        ended."""
        deadline = time.monotonic() + GUARD_SECONDS
        while True:
            data = self.read(deadline)
            if not data:
                break
            self.raw += data
        os.close(self.master)
        return end(self.proc)


def to_console(cmd):
    problems = []
    with tempfile.TemporaryDirectory(prefix="gradix-buffering-") as tmp:
        env, log = environment(tmp)
        console = Console(cmd, env)
        try:
            at = console.wait_for("# floor flag it.")
            for prompt in ("Angle: ", "Process All/Selected (A/S): ", "Remove Floor Flag (Y/N): "):
                # Wine's console draws a trailing blank as a cursor move, not as a blank.
                at = console.wait_for(prompt.rstrip(), at)
                console.type(b"\r")
            at = console.wait_for("..", at)
            at = console.wait_for("Surfaces Processed: 2.", at)
            at = console.wait_for("Floor Flag Added to 1 Surface(s).", at)
            at = console.wait_for("Press Enter to Exit.", at)
            console.type(b"\r")
        except RuntimeError as e:
            problems.append("to a console: %s; it showed:\n%s" % (e, console.text))
        status = console.finish()
        if status is None:
            problems.append("to a console: the program did not end within %d s" % GUARD_SECONDS)
        elif status != 0:
            problems.append("to a console: exit status %d" % status)
    return problems


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("--gradix", required=True)
    parser.add_argument("--wrapper", default="")
    opts = parser.parse_args()
    cmd = shlex.split(opts.wrapper) + [opts.gradix]
    failed = False
    for name, check in (("standard output to a file", to_file),
                        ("standard output to a console", to_console)):
        problems = check(cmd)
        print(("FAIL " if problems else "ok   ") + name)
        for p in problems:
            print("     " + p)
        failed = failed or bool(problems)
    return 1 if failed else 0


if __name__ == "__main__":
    sys.exit(main())
