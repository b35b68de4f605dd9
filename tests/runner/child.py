"""A child process's standard streams: its input fed and closed, its output drained, each in a
thread of its own, and the bounds of its run."""

import os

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


def feed(pipe, data):
    """Writes DATA to a program's standard input and closes it (run in a thread of its own)."""
    try:
        pipe.write(data)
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
