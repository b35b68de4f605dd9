"""Runs gradix as a child process for the hardening tests: a jedsim scenario in a scratch file,
a fresh log, any standard input and output, and the child's own resource use.

Each test script takes `--gradix PATH`, `--members PATH` (jedsim-members, the built editor's
list of its members) and, for the Windows build, `--wrapper COMMAND` (the programs are run under
it, e.g. Wine) and `--winepath` (paths handed to the program are converted with `winepath -w`);
the remaining arguments go to unittest.

Every wait on a run is bounded: a program that does not end fails its test and is ended, and a
process of the run that holds its pipes after it has ended (a server under Wine) is stopped.
"""

import argparse
import os
import resource
import shlex
import signal
import subprocess
import sys
import tempfile
import unittest

sys.path.insert(0, os.path.dirname(os.path.dirname(os.path.abspath(__file__))))
from runner import child  # noqa: E402
from runner.child import broken_pipe, read_log  # noqa: E402  (the transcript runner's own)
from runner.members import editor_members as listed_members  # noqa: E402
from runner.texts import NOT_JED  # noqa: E402
from runner.wine import stop_servers_of, wait_for_run, windows_path  # noqa: E402

# A run that has not ended by then has hung; no run of these tests comes near it.
HANG_GUARD_SECONDS = 120
# The exit status of a script none of whose tests could run here (CTest's SKIP_RETURN_CODE).
SKIPPED = 77
# With a wrapper, an out-of-process editor may finish its log after the program has ended.
LOG_WAIT_SECONDS = 10
GNU_TIME = "/usr/bin/time"

ERROR_BLOCK = b"\r\nError:\r\nUnexpected Error.\r\nPress Enter to exit\r\n"

OPTIONS = argparse.Namespace(gradix=None, members=None, wrapper=[], winepath=False)


def parse_arguments():
    parser = argparse.ArgumentParser(add_help=False)
    parser.add_argument("--gradix", required=True)
    parser.add_argument("--members")
    parser.add_argument("--wrapper", default="")
    parser.add_argument("--winepath", action="store_true")
    opts, rest = parser.parse_known_args()
    OPTIONS.gradix = opts.gradix
    OPTIONS.members = opts.members
    OPTIONS.wrapper = shlex.split(opts.wrapper)
    OPTIONS.winepath = opts.winepath
    return [sys.argv[0]] + rest


def main():
    """Runs the script's tests (unittest, with the arguments parse_arguments leaves). Exits with
    1 when a test failed, with SKIPPED when every test was skipped, as one that cannot run here
    is, and with 0 otherwise."""
    result = unittest.main(argv=parse_arguments(), verbosity=2, exit=False).result
    if not result.wasSuccessful():
        sys.exit(1)
    sys.exit(SKIPPED if len(result.skipped) == result.testsRun else 0)


def editor_members():
    """The names of the members of all of the editor's objects in lower case, as the built
    editor lists them."""
    if not OPTIONS.members:
        raise AssertionError("--members is needed: the editor's list of its members")
    return set().union(*listed_members(OPTIONS.members, OPTIONS.wrapper).values())


def native():
    return not OPTIONS.wrapper


def program_path(path):
    if not OPTIONS.winepath:
        return path
    return windows_path(path)


class Result:
    """What one run left: its status (negative: the signal that ended it), standard output and
    error, the editor's log as lines, and the child's peak resident memory in bytes."""

    def __init__(self, status, stdout, stderr, log, peak_rss):
        self.status = status
        self.stdout = stdout
        self.stderr = stderr
        self.log = log
        self.peak_rss = peak_rss

    def invokes(self):
        return [line for line in self.log if line.startswith("invoke ")]

    def state(self):
        """The lines after the log's `end`, or None when there is no `end`."""
        if "end" not in self.log:
            return None
        return self.log[len(self.log) - self.log[::-1].index("end"):]

    def held(self):
        return [line for line in (self.state() or []) if line.startswith("held ")]

    def describe(self):
        tail = self.stdout[-300:]
        return "status %s, stdout ...%r, stderr %r, log tail %r" % (
            self.status, tail, self.stderr[-300:], self.log[-6:])


def environment(level, log, extra):
    env = child.own_environment()
    if level is not None:
        env["JEDSIM_LEVEL"] = program_path(level)
    env["JEDSIM_LOG"] = program_path(log)
    env.update(extra or {})
    return env


def run(scenario, stdin=b"", stdin_from="pipe", stdout_to="pipe", env=None, measure=False,
        stdout_limit=None, stdin_after=b""):
    """Runs the program once. `scenario` is the scenario's text (None: the demo level).
    stdin_from: "pipe" (carries `stdin`, then closed), "closed" (descriptor 0 closed) or
    "directory" (a descriptor open on a directory, on which every read fails).
    stdout_to: "pipe", "full" (/dev/full), "broken-pipe" (a pipe whose reader has gone),
    "closed" (descriptor 1 closed) or "file" (a file, read back as the output).
    `stdout_limit` cuts the output short at that many bytes: a pipe's reader takes that many
    and closes its end, and only then is `stdin_after` written to the input; a file takes no
    more (the process's file size limit, with SIGXFSZ ignored, so that a write beyond it fails).
    `env` is added to the environment. With `measure`, the program is started by GNU time,
    which reports its peak resident memory: a child of Python would count the memory of the
    Python process it was forked from."""
    with tempfile.TemporaryDirectory(prefix="gradix-hardening-") as tmp:
        level = None
        if scenario is not None:
            level = os.path.join(tmp, "level.txt")
            with open(level, "w", encoding="utf-8") as f:
                f.write(scenario)
        log_path = os.path.join(tmp, "jedsim.log")
        cmd = OPTIONS.wrapper + [OPTIONS.gradix]
        rss_path = os.path.join(tmp, "peak-rss")
        if measure:
            cmd = [GNU_TIME, "-f", "%M", "-o", rss_path] + cmd
        closers = []
        closed_in_child = []
        in_child = []
        kwargs = dict(env=environment(level, log_path, env), stderr=subprocess.PIPE)

        if stdin_from == "pipe":
            pass  # the run's own pipe, which carries `stdin`
        elif stdin_from == "closed":
            kwargs["stdin"] = subprocess.DEVNULL
            closed_in_child.append(0)
        elif stdin_from == "directory":
            fd = os.open("/", os.O_RDONLY | os.O_DIRECTORY)
            closers.append(fd)
            kwargs["stdin"] = fd
        else:
            raise ValueError(stdin_from)

        if stdout_to == "pipe":
            kwargs["stdout"] = subprocess.PIPE
        elif stdout_to == "full":
            fd = os.open("/dev/full", os.O_WRONLY)
            closers.append(fd)
            kwargs["stdout"] = fd
        elif stdout_to == "broken-pipe":
            kwargs["stdout"] = broken_pipe(closers)
        elif stdout_to == "closed":
            kwargs["stdout"] = subprocess.DEVNULL
            closed_in_child.append(1)
        elif stdout_to == "file":
            out_path = os.path.join(tmp, "stdout")
            fd = os.open(out_path, os.O_WRONLY | os.O_CREAT | os.O_TRUNC, 0o600)
            closers.append(fd)
            kwargs["stdout"] = fd
            if stdout_limit is not None:
                def limit_file_size():
                    signal.signal(signal.SIGXFSZ, signal.SIG_IGN)
                    resource.setrlimit(resource.RLIMIT_FSIZE, (stdout_limit, stdout_limit))
                in_child.append(limit_file_size)
        else:
            raise ValueError(stdout_to)
        if closed_in_child:
            in_child.append(lambda: [os.close(fd) for fd in closed_in_child])
        if in_child:
            kwargs["preexec_fn"] = lambda: [action() for action in in_child]

        ran = child.run(cmd, stdin if stdin_from == "pipe" else None,
                        stop_run=lambda: stop_servers_of(kwargs["env"]),
                        guard=HANG_GUARD_SECONDS, closers=closers,
                        stdout_limit=stdout_limit if stdout_to == "pipe" else None,
                        stdin_after=stdin_after, **kwargs)
        if ran.hung:
            raise AssertionError("gradix did not end within %d s: it hangs" % HANG_GUARD_SECONDS)
        if ran.held:
            raise AssertionError("the program's pipes stayed open after it had ended")
        status, out, err = ran.completed.returncode, [ran.completed.stdout], ran.completed.stderr
        if stdout_to == "file":
            with open(out_path, "rb") as f:
                out = [f.read()]
        # A program that could not reach the editor at all says so, and no log is coming.
        unreached = NOT_JED.encode() in b"".join(out) and read_log(log_path) is None
        if OPTIONS.wrapper and not unreached:
            wait_for_run(kwargs["env"], LOG_WAIT_SECONDS)
        text = read_log(log_path)
        peak_rss = None
        if measure:
            with open(rss_path) as f:
                # GNU time reports a child that a signal ended on a line of its own first.
                peak_rss = int(f.read().split()[-1]) * 1024
    log = text.split("\n") if text else []
    if log and log[-1] == "":
        log.pop()
    return Result(status, b"".join(out), err, log, peak_rss)
