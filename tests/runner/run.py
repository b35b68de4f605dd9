"""Running one case: the program, natively or under a wrapper (Wine), with the editor's local
server where one is asked for, and the problems found in what it left."""

import os
import shlex
import subprocess
import tempfile
import time

from runner.cases import DEMO
from runner.checks import (check_debug, check_log, debug_channel, stdout_diff, stdout_matches,
                           wants_log)
from runner import child
from runner.child import CASE_GUARD_SECONDS, broken_pipe, read_log
from runner.texts import NOT_JED, scenario_bytes
from runner.wine import (LOG_WAIT_SECONDS, stop_servers_of, wait_for_run, windows_path,
                         wine_signal)

# How long a server started for a case may take to say that it serves.
SERVER_START_SECONDS = 30.0


class Outcome:
    """What a case's run left: the problems found (none: it passed), the exit status, standard
    output, the log's lines (None: no log was written), the debugger's channel (None: not read),
    whether the program hung, the exit status of the editor's server that the runner started (None:
    none), and, for a run that Wine ended with a signal after all else was right, what to say of it
    (None: no such run)."""

    def __init__(self, problems, status, stdout, log, channel, hung=False, server_status=None):
        self.problems = problems
        self.status = status
        self.stdout = stdout
        self.log = log
        self.channel = channel
        self.hung = hung
        self.server_status = server_status
        self.signalled = None


def problems_of(case, outcome):
    """What in OUTCOME differs from what CASE expects, as lines to print (none: it passes)."""
    problems = []
    if outcome.hung:
        problems.append("the program did not end within %d s: it hangs, and was ended"
                        % CASE_GUARD_SECONDS)
    if case.status is not None and outcome.status != case.status:
        problems.append("exit status %d, expected %d" % (outcome.status, case.status))
    if case.server_status is not None and outcome.server_status is not None and \
            outcome.server_status != case.server_status:
        problems.append("the editor's server ended with status %d, expected %d"
                        % (outcome.server_status, case.server_status))
    if case.stdout is not None and not stdout_matches(case.stdout, outcome.stdout):
        problems.append("standard output differs:")
        problems += ["  " + d for d in stdout_diff(case.stdout, outcome.stdout)]
    if wants_log(case):
        if outcome.log is None and (case.log or case.log_seq or case.state):
            problems.append("no log was written")
        else:
            problems += check_log(case, outcome.log or [])
    if outcome.channel is not None:
        problems += check_debug(case, outcome.channel)
    return problems


class Runner:
    def __init__(self, opts):
        self.gradix = opts.gradix
        self.wrapper = shlex.split(opts.wrapper) if opts.wrapper else []
        self.winepath = opts.winepath
        self.server = opts.server
        self.leftover_servers = 0
        self.unreachable = False

    def path_for_program(self, path):
        return windows_path(path) if self.winepath else path

    def environment(self, case, level, log):
        env = child.own_environment()
        env.update(case.env)
        if level is not None:
            env["JEDSIM_LEVEL"] = self.path_for_program(level)
        env["JEDSIM_LOG"] = self.path_for_program(log)
        return env

    def start_server(self, env, tmp):
        """Starts the editor's local server for one case and waits, boundedly, until it serves:
        gives the process, or a problem."""
        ready = os.path.join(tmp, "server.ready")
        server_env = dict(env, JEDSIM_READY=self.path_for_program(ready))
        with open(os.path.join(tmp, "server.out"), "wb") as out:
            server = subprocess.Popen(self.wrapper + [self.server, "-Embedding"],
                                      stdin=subprocess.DEVNULL, stdout=out,
                                      stderr=subprocess.STDOUT, env=server_env)
        server.ready = ready
        deadline = time.monotonic() + SERVER_START_SECONDS
        while not os.path.exists(ready):
            if server.poll() is not None:
                return None, "the editor's server ended with status %d before it served" % (
                    server.returncode)
            if time.monotonic() >= deadline:
                server.kill()
                server.wait()
                return None, "the editor's server did not serve within %d s" % (
                    SERVER_START_SECONDS)
            time.sleep(0.005)
        return server, None

    def run(self, case):
        """Runs CASE once and gives its Outcome."""
        with tempfile.TemporaryDirectory(prefix="gradix-transcript-") as tmp:
            level = None
            if case.scenario is not DEMO:
                level = os.path.join(tmp, "level.txt")
                with open(level, "wb") as f:
                    f.write(scenario_bytes(case.scenario))
            log_path = os.path.join(tmp, "jedsim.log")
            env = self.environment(case, level, log_path)
            cmd = self.wrapper + [self.gradix] + case.args
            kwargs = dict(stdout=subprocess.PIPE, stderr=subprocess.PIPE, env=env)
            server = None
            if self.server:
                server, problem = self.start_server(env, tmp)
                if problem:
                    return Outcome([problem], None, b"", None, None)
            closers = []
            if case.stdout_to == "broken-pipe":
                kwargs["stdout"] = broken_pipe(closers)
            if case.stderr_to == "broken-pipe":
                kwargs["stderr"] = broken_pipe(closers)
            closed = [fd for fd, closes in ((0, case.stdin_from == "closed"),
                                            (2, case.stderr_to == "closed")) if closes]
            if case.stderr_to == "closed":
                kwargs["stderr"] = subprocess.DEVNULL
            if closed:
                kwargs["preexec_fn"] = lambda: [os.close(fd) for fd in closed]
            if case.stdin_from != "pipe":
                kwargs["stdin"] = subprocess.DEVNULL
            ran = child.run(cmd, case.stdin if case.stdin_from == "pipe" else None,
                            stop_run=lambda: stop_servers_of(env), closers=closers, **kwargs)
            proc, hung = ran.completed, ran.hung
            self.leftover_servers += ran.stopped
            if case.stdout_to == "broken-pipe":
                proc.stdout = b""
            # The program says it runs outside of the editor where the case expects the editor:
            # no object was made, and no log is coming.
            outside = (NOT_JED.encode() in proc.stdout
                       and (case.stdout is None or NOT_JED not in case.stdout))
            if server is not None and server.poll() is None:
                # Its client has ended: a server that made no object (never asked, or it refused
                # the client) revokes its class object and ends once withdrawn; killed, it would
                # leave it registered. One that made an object ends when that is freed.
                os.remove(server.ready)
            # The server this case started ends once its client has let go of it: that wait
            # needs no look at every process of the machine, which the one below makes (for a
            # server that COM started) only once the case's own server has ended.
            deadline = time.monotonic() + LOG_WAIT_SECONDS
            if server is not None:
                try:
                    server.wait(LOG_WAIT_SECONDS)
                except subprocess.TimeoutExpired:
                    pass
            if self.wrapper:
                self.leftover_servers += wait_for_run(
                    env, max(0.0, deadline - time.monotonic()))
            if server is not None:
                server.wait()
            text = read_log(log_path)
        log = text.split("\n") if text else []
        if log and log[-1] == "":
            log.pop()
        channel = (debug_channel(proc.stderr, self.winepath) if case.stderr_to == "pipe"
                   else None)

        outcome = Outcome([], proc.returncode, proc.stdout, log if text is not None else None,
                          channel, hung, server.returncode if server is not None else None)
        problems = problems_of(case, outcome)
        if self.winepath:
            outcome.signalled = wine_signal(case, outcome, problems)
            if outcome.signalled:
                problems = []
        if problems and proc.stderr:
            problems.append("standard error:")
            problems += ["  " + l for l in proc.stderr.decode("utf-8", "replace").splitlines()]
        # The editor was never reached (its server is not registered, or does not start): every
        # case after this one would fail in the same way.
        self.unreachable = bool(problems) and outside and text is None
        if self.unreachable:
            problems.insert(0, "the editor could not be reached: the program says %r and the "
                               "editor wrote no log" % NOT_JED)
        outcome.problems = problems
        return outcome
