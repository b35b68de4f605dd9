"""The editor's members as the built editor serves them: the list that jedsim-members prints,
one member a line (OBJECT NAME), run under the runner's wrapper where there is one."""

import subprocess

from runner.child import CASE_GUARD_SECONDS, own_environment
from runner.texts import CaseError


def editor_members(program, wrapper=()):
    """The members of each of the editor's objects (app, level, sector, surface): their names
    in lower case, as the editor matches names whatever their letter case, from PROGRAM,
    jedsim-members."""
    try:
        ran = subprocess.run(list(wrapper) + [program], stdin=subprocess.DEVNULL,
                             stdout=subprocess.PIPE, env=own_environment(),
                             timeout=CASE_GUARD_SECONDS)
    except (OSError, subprocess.TimeoutExpired) as e:
        raise CaseError("the editor's members could not be listed: %s" % e)
    lines = ran.stdout.decode("utf-8", "replace").splitlines()
    rows = [line.split() for line in lines]
    if ran.returncode != 0 or not rows or any(len(row) != 2 for row in rows):
        raise CaseError("%s did not list the editor's members (status %d): %r"
                        % (program, ran.returncode, lines[:3]))
    members = {}
    for obj, name in rows:
        members.setdefault(obj, set()).add(name.lower())
    return members


def object_kind(logged):
    """The kind of object a log names (app, level, sector0, surface0.2, dummy1): its name less
    the indices."""
    return logged.rstrip("0123456789.")
