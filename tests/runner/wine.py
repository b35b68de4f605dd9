"""Wine's processes: the servers of a run, found by the log their environment names, waited for
and stopped; and the Windows names of the runner's files (winepath)."""

import os
import signal
import subprocess
import tempfile
import time

from runner.child import CASE_GUARD_SECONDS

# How long a server of the run may go on after the program has ended: it writes the log's `end`
# and the state lines once its client has let go of everything, and then ends.
LOG_WAIT_SECONDS = 5.0


def processes_of(env):
    """The processes started with this run's own log (JEDSIM_LOG) that still run: servers of the
    run (a zombie, whose environment reads as empty, is not one)."""
    mark = ("JEDSIM_LOG=" + env["JEDSIM_LOG"]).encode()
    found = []
    for name in os.listdir("/proc"):
        if not name.isdigit():
            continue
        try:
            with open("/proc/%s/environ" % name, "rb") as f:
                if mark in f.read().split(b"\0"):
                    found.append(int(name))
        except OSError:
            pass
    return found


def wait_for_run(env, seconds=LOG_WAIT_SECONDS):
    """Waits, boundedly, until no process of the run is left, so that the log is complete; ends
    those still running then and gives how many they were."""
    deadline = time.monotonic() + seconds
    while processes_of(env):
        if time.monotonic() >= deadline:
            return stop_servers_of(env)
        time.sleep(0.01)
    return 0


def winepath(path):
    out = subprocess.run(["winepath", "-w", path], stdout=subprocess.PIPE,
                         stderr=subprocess.DEVNULL, check=True, timeout=CASE_GUARD_SECONDS)
    return out.stdout.decode().strip()


_temp_for_program = {}


def windows_path(path):
    """The name under which a Windows program under Wine finds PATH, as `winepath -w` gives it.
    The temporary folder, where every run's files lie, is converted once; below it the names
    stay as they are."""
    temp = tempfile.gettempdir()
    below = os.path.relpath(path, temp)
    if below.startswith(os.pardir):
        return winepath(path)
    if temp not in _temp_for_program:
        _temp_for_program[temp] = winepath(temp).rstrip("\\")
    return _temp_for_program[temp] + "\\" + below.replace(os.sep, "\\")



def stop_servers_of(env):
    """Ends the processes started with this run's own log (JEDSIM_LOG): a server that Wine
    started for the program but that no object was ever asked of, which would otherwise hold the
    program's pipes and wait for a client of the next case. Gives how many were ended."""
    ended = 0
    for pid in processes_of(env):
        try:
            os.kill(pid, signal.SIGKILL)
            ended += 1
        except OSError:
            pass
    return ended


def wine_signal(case, outcome, problems):
    """What to say of a run under Wine whose only fault is that its program was ended by a
    signal of the host after it had done all it should (its output, log and debugger's channel as
    expected). A Windows program cannot end so by itself: a fault in its own code ends it with an
    exception's status. Wine 8.0 ends a process so when one of its threads is still starting as the
    process exits (its COM calls run on threads that Wine starts as it needs them); the case is
    counted as passed and said to be such a run, and the suite lists it (GRADIX_SIGNALLED). Gives
    None for every other run."""
    status = outcome.status
    if not (status is not None and status < 0 and not outcome.hung and case.status is not None
            and problems == ["exit status %d, expected %d" % (status, case.status)]):
        return None
    try:
        name = signal.Signals(-status).name
    except ValueError:
        name = "signal %d" % -status
    return ("Wine ended the program with %s after a complete, correct run (exit status %d, "
            "expected %d): not counted as a failure" % (name, status, case.status))
