"""A run of the program as a child process, shared by the transcript runner and the hardening
harness: its standard input fed and closed, its output drained, each in a thread of its own, and
every wait bounded."""

import os
import subprocess
import threading
import time

# How long the program's pipes may stay open after it has ended: under Wine a server it started
# inherits them and holds them until it ends itself.
PIPE_WAIT_SECONDS = 5.0
# A case whose program has not ended by then hangs (waiting for input that never comes, or for
# an editor that never answers). The slowest case, against the out-of-process editor under Wine
# on a loaded machine, takes a few seconds.
CASE_GUARD_SECONDS = 60.0


def read_log(path):
    try:
        with open(path, "rb") as f:
            return f.read().decode("utf-8", "replace")
    except FileNotFoundError:
        return None


def own_environment():
    """The runner's environment without the locale's variables and jedsim's, to which a run
    adds its own."""
    return {k: v for k, v in os.environ.items()
            if not (k in ("LANG", "LANGUAGE") or k.startswith("LC_") or k.startswith("JEDSIM_"))}


def broken_pipe(closers):
    """The writing end of a pipe whose reader has gone; it joins CLOSERS, to be closed once the
    program has started."""
    reader, writer = os.pipe()
    os.close(reader)
    closers.append(writer)
    return writer


class Completed:
    def __init__(self, returncode, stdout, stderr):
        self.returncode = returncode
        self.stdout = stdout
        self.stderr = stderr


def feed(pipe, data, taken=None, rest=b"", bound=CASE_GUARD_SECONDS):
    """Writes DATA to a program's standard input; with TAKEN, then REST once that event is set
    (within BOUND seconds); and closes it (run in a thread of its own)."""
    try:
        pipe.write(data)
        if taken is not None:
            pipe.flush()
            if taken.wait(bound):
                pipe.write(rest)
    except BrokenPipeError:
        pass  # the program stopped reading: what it did not read is not its answer
    finally:
        try:
            pipe.close()
        except BrokenPipeError:
            pass


def drain(pipe, chunks):
    """Reads a program's output to its end into the list CHUNKS (run in a thread of its own)."""
    while True:
        block = pipe.read(65536)
        if not block:
            return
        chunks.append(block)


def drain_some(pipe, chunks, limit, taken):
    """Reads `limit` bytes of a program's output into CHUNKS, then closes the pipe, so that the
    program's next write fails, and sets `taken` (run in a thread of its own)."""
    got = 0
    try:
        while got < limit:
            block = pipe.read1(limit - got)
            if not block:
                break
            chunks.append(block)
            got += len(block)
    finally:
        pipe.close()
        taken.set()


class Ran:
    """How a run went: what the program left (Completed), whether it hung and was ended, how
    many other processes of its run were stopped because they held its pipes, and whether its
    pipes were still held after that."""

    def __init__(self, completed, hung, stopped, held):
        self.completed = completed
        self.hung = hung
        self.stopped = stopped
        self.held = held


def run(cmd, stdin_bytes=None, stop_run=lambda: 0, guard=CASE_GUARD_SECONDS, closers=(),
        stdout_limit=None, stdin_after=b"", **popen):
    """Runs CMD to its end, with STDIN_BYTES on a pipe (None: POPEN says what standard input
    is), and reads its standard output and error where they are pipes. With `stdout_limit`, the
    reader of standard output takes that many bytes and closes its end, and only then is
    `stdin_after` written. The descriptors CLOSERS are closed once the program has started.

    A program that has not ended within GUARD seconds hangs: it is killed, and `stop_run()` ends
    every other process of its run. Its pipes are read for at most PIPE_WAIT_SECONDS after it
    has ended; a process of its run that still holds them then (a server under Wine) is ended by
    `stop_run()`, which gives how many it ended, and they are read as long again."""
    if stdin_bytes is not None:
        popen["stdin"] = subprocess.PIPE
    proc = subprocess.Popen(cmd, **popen)
    for fd in closers:
        os.close(fd)
    out, err = [], []
    taken = threading.Event()  # the reader of standard output cut short has closed its end
    pumps = []
    if proc.stdout is not None and stdout_limit is not None:
        pumps.append(threading.Thread(target=drain_some,
                                      args=(proc.stdout, out, stdout_limit, taken)))
    else:
        taken.set()  # no reader to wait for
        if proc.stdout is not None:
            pumps.append(threading.Thread(target=drain, args=(proc.stdout, out)))
    if proc.stderr is not None:
        pumps.append(threading.Thread(target=drain, args=(proc.stderr, err)))
    if proc.stdin is not None:
        waits = taken if stdin_after else None
        pumps.append(threading.Thread(
            target=feed, args=(proc.stdin, stdin_bytes, waits, stdin_after, guard)))
    for pump in pumps:
        pump.daemon = True
        pump.start()
    hung = False
    try:
        proc.wait(guard)
    except subprocess.TimeoutExpired:
        hung = True
        proc.kill()
        stop_run()
        proc.wait()
    deadline = time.monotonic() + PIPE_WAIT_SECONDS
    for pump in pumps:
        pump.join(max(0.0, deadline - time.monotonic()))
    stopped = 0
    if any(pump.is_alive() for pump in pumps):
        stopped = stop_run()
        for pump in pumps:
            pump.join(PIPE_WAIT_SECONDS)
    held = any(pump.is_alive() for pump in pumps)
    for pipe in (proc.stdout, proc.stderr):
        if pipe is not None and not held:
            pipe.close()
    return Ran(Completed(proc.returncode, b"".join(out), b"".join(err)), hung, stopped, held)
