#!/usr/bin/env python3
"""Gradix in a real terminal: started in tmux, answered by typing (send-keys), read off the
screen (capture-pane). The banner, the prompts with the typed answers, the dots and the report
must show, the program must end with status 0, and the editor's log must show the flags changed.

    terminal_test.py --gradix PATH

Without tmux the test cannot run: it is skipped, and the script ends with status 77.
"""

import os
import shutil
import subprocess
import sys
import tempfile
import time
import unittest

sys.dont_write_bytecode = True  # nothing written beside the sources
import harness  # noqa: E402

LEVEL = """\
sector
surface 0 0 1 4          # a floor without the flag: gains it
surface 1 0 0 5          # a wall with the flag: loses it (removal on)
sector
surface 0 0.6 0.8 2      # 36.87 degrees, above an angle of 30: keeps its flags
surface 0 0 1 7          # a floor with the flag: kept
"""
# What waiting for the screen may take at most before the test calls it a hang.
SCREEN_GUARD_SECONDS = 60
# What one tmux command may take at most: each answers at once.
TMUX_GUARD_SECONDS = 30
# Once the program waits for input, what it wrote before is in the terminal already: tmux needs
# only this long to draw it. A text still missing then was never written, not merely late.
DRAW_GRACE_SECONDS = 5
# The number of the read system call, by machine, as /proc/PID/syscall shows it.
READ_SYSCALL = {"x86_64": 0, "i386": 3, "i686": 3, "aarch64": 63, "arm64": 63, "riscv64": 63}


def children(pid):
    found = []
    for entry in os.listdir("/proc"):
        if not entry.isdigit():
            continue
        try:
            with open("/proc/%s/stat" % entry) as f:
                stat = f.read()
        except OSError:
            continue
        # The command name in parentheses may hold spaces; the parent's id follows the state.
        if int(stat[stat.rindex(")") + 2:].split()[1]) == pid:
            found.append(int(entry))
    return found


def waits_for_input(pid):
    """Whether the process sleeps in a read of its standard input; False when it cannot be told."""
    number = READ_SYSCALL.get(os.uname().machine)
    try:
        with open("/proc/%d/stat" % pid) as f:
            stat = f.read()
        with open("/proc/%d/syscall" % pid) as f:
            call = f.read().split()
    except OSError:
        return False
    if stat[stat.rindex(")") + 2] != "S" or len(call) < 2 or not call[0].isdigit():
        return False
    return int(call[0]) == number and int(call[1], 16) == 0


class Terminal:
    def __init__(self, tmp):
        self.socket = os.path.join(tmp, "tmux.sock")

    def tmux(self, *args):
        out = subprocess.run(["tmux", "-S", self.socket, "-f", "/dev/null"] + list(args),
                             stdout=subprocess.PIPE, stderr=subprocess.PIPE, check=True,
                             timeout=TMUX_GUARD_SECONDS)
        return out.stdout.decode("utf-8", "replace")

    def screen(self):
        # The whole pane with its history, joined lines as the program wrote them.
        return self.tmux("capture-pane", "-p", "-J", "-S", "-", "-t", "gradix")

    def pane(self, field):
        return self.tmux("display-message", "-p", "-t", "gradix", "#{%s}" % field).strip()

    def program(self):
        """The process id of the program, which the shell in the pane runs; None before it has
        started or after it has ended."""
        found = children(int(self.pane("pane_pid")))
        return found[0] if found else None

    def wait_for(self, condition, what, asks_for_input=False):
        """Waits until CONDITION holds. When it should hold by the time the program asks for
        input, the wait ends as soon as the program has been waiting for input for
        DRAW_GRACE_SECONDS with CONDITION still false: the program then has not shown what it
        wrote (not flushed to the terminal, or not written at all)."""
        deadline = time.monotonic() + SCREEN_GUARD_SECONDS
        waiting_since = None
        while time.monotonic() < deadline:
            if condition():
                return
            if asks_for_input:
                pid = self.program()
                now = time.monotonic()
                if pid is None or not waits_for_input(pid):
                    waiting_since = None
                elif waiting_since is None:
                    waiting_since = now
                elif now - waiting_since > DRAW_GRACE_SECONDS:
                    raise AssertionError(
                        "the program waits for input, but the screen does not show %s:\n%s"
                        % (what, self.screen()))
            time.sleep(0.05)
        raise AssertionError("waited in vain for %s; the screen:\n%s" % (what, self.screen()))

    def wait_for_text(self, text):
        """Waits for TEXT at the end of the screen: what the program writes just before it reads
        its next answer."""
        self.wait_for(lambda: self.screen().rstrip().endswith(text), repr(text),
                      asks_for_input=True)

    def type(self, keys):
        if keys:
            self.tmux("send-keys", "-t", "gradix", "-l", keys)
        self.tmux("send-keys", "-t", "gradix", "Enter")


@unittest.skipUnless(shutil.which("tmux"), "tmux is not installed")
class RealTerminal(unittest.TestCase):
    def test_a_run_typed_in_a_terminal(self):
        with tempfile.TemporaryDirectory(prefix="gradix-terminal-") as tmp:
            level = os.path.join(tmp, "level.txt")
            log_path = os.path.join(tmp, "jedsim.log")
            with open(level, "w") as f:
                f.write(LEVEL)
            status_path = os.path.join(tmp, "status")
            term = Terminal(tmp)
            # The program in the pane runs in the C locale, whatever the one tmux was started in.
            env = ["-e", "JEDSIM_LEVEL=" + level, "-e", "JEDSIM_LOG=" + log_path, "-e", "LC_ALL=C"]
            # A shell in the pane waits for the program and writes down its exit status: the
            # pane can be reported dead as soon as the program closes the terminal, before it
            # has exited (a sanitizer's checks at exit take a while), and tmux then may never
            # learn the status.
            term.tmux("new-session", "-d", "-s", "gradix", "-x", "100", "-y", "50", *env,
                      "sh", "-c", '"$1"; echo $? > "$2.new" && mv "$2.new" "$2"', "sh",
                      harness.OPTIONS.gradix, status_path)
            try:
                term.tmux("set-option", "-t", "gradix", "remain-on-exit", "on")
                term.wait_for_text("Angle:")
                term.type("30")
                term.wait_for_text("Process All/Selected (A/S):")
                term.type("A")
                term.wait_for_text("Remove Floor Flag (Y/N):")
                term.type("Y")
                term.wait_for_text("Press Enter to Exit.")
                term.type("")
                term.wait_for(lambda: os.path.exists(status_path), "the program to end")
                with open(status_path) as f:
                    status = f.read().strip()
                screen = term.screen()
            finally:
                subprocess.run(["tmux", "-S", term.socket, "kill-server"],
                               stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL,
                               timeout=TMUX_GUARD_SECONDS)
            with open(log_path) as f:
                log = f.read().split("\n")

        lines = [line.rstrip() for line in screen.split("\n")]
        for expected in ["##(ABOUT)######################################",
                         "# This plugin will run trough all surfaces in #",
                         "##(OPTIONS)####################################",
                         "Angle: 30",
                         "Process All/Selected (A/S): A",
                         "Remove Floor Flag (Y/N): Y",
                         "##(WORKING)####################################",
                         "....",
                         "##(REPORT)#####################################",
                         "Surfaces Processed: 4.",
                         "Floor Flag Added to 1 Surface(s).",
                         "Floor Flag Removed from 1 Surface(s).",
                         "Press Enter to Exit."]:
            self.assertIn(expected, lines, screen)
        self.assertLess(lines.index("##(ABOUT)######################################"),
                        lines.index("Angle: 30"))
        self.assertLess(lines.index("...."), lines.index("Surfaces Processed: 4."))
        self.assertEqual(status, "0", screen)
        self.assertIn("invoke surface0.0 SurfFlags 4 (I4:5) named=-3 noresult => ok", log)
        self.assertIn("invoke surface0.1 SurfFlags 4 (I4:4) named=-3 noresult => ok", log)
        state = log[log.index("end") + 1:]
        self.assertEqual([l for l in state if l.startswith(("surface ", "held "))],
                         ["surface 0 0 flags I4:5", "surface 0 1 flags I4:4",
                          "surface 1 0 flags I4:2", "surface 1 1 flags I4:7"])


if __name__ == "__main__":
    harness.main()
