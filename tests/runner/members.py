"""The editor's members as the built editor serves them: the list that jedsim-members prints,
one member a line (OBJECT NAME ID USE), run under the runner's wrapper where there is one."""

import subprocess

from runner.child import CASE_GUARD_SECONDS, own_environment
from runner.texts import CaseError


def editor_members(program, wrapper=()):
    """The names of the members of the editor's objects, in lower case (the editor matches
    names whatever their letter case), from PROGRAM, jedsim-members."""
    try:
        ran = subprocess.run(list(wrapper) + [program], stdin=subprocess.DEVNULL,
                             stdout=subprocess.PIPE, env=own_environment(),
                             timeout=CASE_GUARD_SECONDS)
    except (OSError, subprocess.TimeoutExpired) as e:
        raise CaseError("the editor's members could not be listed: %s" % e)
    lines = ran.stdout.decode("utf-8", "replace").splitlines()
    rows = [line.split() for line in lines]
    if ran.returncode != 0 or not rows or any(len(row) != 4 for row in rows):
        raise CaseError("%s did not list the editor's members (status %d): %r"
                        % (program, ran.returncode, lines[:3]))
    return {row[1].lower() for row in rows}
