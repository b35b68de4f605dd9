"""The update mode: the cases of a file are run, and where a case's own standard output, whole
log or state after `end` no longer matches, that value is rewritten in the file to what the
run gave, so that a changed call sequence is a diff to read before it is committed.

Only values that a case gives in its own section are rewritten: `stdout:`, `log:` and `state:`.
A case is left as it stands, and listed, where such a value comes from the defaults or a table's
template (it is shared with other cases), and where the case fails on anything else (its exit
status, the debugger's channel, log-seq, log-not, log-once): its run then ends otherwise, which
is for a look, not for a rewrite. In a rewritten value, every line that still matches is kept as
it was written, macros ({banner}, {report 1 1 0}, {any}) and log patterns with `*` included; the
other lines are written out as the run gave them, escaped as the case format needs. The cases
that failed are run again once the file is rewritten, and what still fails is listed."""

import copy
import re

from runner import texts
from runner.cases import read_cases
from runner.checks import matches, stdout_matches
from runner.run import problems_of
from runner.texts import ANY, ANYLINE, CRLF, NOEOL, decode

# ----------------------------------------------------------------------------------------------
# Log and state: a pattern a line

def aligned(patterns, lines):
    """For each line, the index of the pattern it is aligned with, or None: the longest run of
    patterns, in order, that match lines in order."""
    n, m = len(patterns), len(lines)
    best = [[0] * (m + 1) for _ in range(n + 1)]
    for i in range(n - 1, -1, -1):
        for j in range(m - 1, -1, -1):
            if matches(patterns[i], lines[j]):
                best[i][j] = best[i + 1][j + 1] + 1
            else:
                best[i][j] = max(best[i + 1][j], best[i][j + 1])
    out = [None] * m
    i = j = 0
    while i < n and j < m:
        if matches(patterns[i], lines[j]) and best[i][j] == best[i + 1][j + 1] + 1:
            out[j] = i
            i += 1
            j += 1
        elif best[i + 1][j] >= best[i][j + 1]:
            i += 1
        else:
            j += 1
    return out


def log_lines(patterns, lines):
    """The lines of a log pattern block for LINES: a pattern kept where it still matches, the
    line itself (a star escaped) elsewhere."""
    at = aligned(patterns, lines)
    return [patterns[i][0] if i is not None else line.replace("*", "\\*")
            for line, i in zip(lines, at)]


# ----------------------------------------------------------------------------------------------
# Standard output: a text a block line

def literal(text):
    """A block line (without its line end) that stands for TEXT, a str of byte values: a
    section header as its macro, any other text written out."""
    header = re.fullmatch(r"##\(([A-Z]+)\)#+", text)
    if header and texts.header(header.group(1)) == text:
        return "{header %s}" % header.group(1)
    out = []
    for k, c in enumerate(text):
        b = ord(c)
        if c == "\\":
            out.append("\\\\")
        elif c in "{}":
            out.append("\\" + c)
        elif c == "\r":
            out.append("\\r")
        elif c == "\n":
            out.append("\\n")
        elif c == "\t":
            out.append("\\t")
        elif c == " " and (k == 0 or k == len(text) - 1):
            out.append("\\x20")  # a blank at an end would be lost as indentation or trailing
        elif b < 0x20 or b >= 0x7f:
            out.append("\\x%02x" % b)
        else:
            out.append(c)
    return "".join(out) if out else "{empty}"


def literal_lines(text):
    """Block lines that stand for TEXT: one a line end, and the rest with \\c."""
    lines = []
    while text:
        end = text.find(CRLF)
        if end < 0:
            lines.append(literal(text) + "\\c")
            break
        lines.append(literal(text[:end]))
        text = text[end + 2:]
    return lines


def pieces_of(raw_lines):
    """Each block line's text as it decodes (its line end included)."""
    pieces = []
    for line in raw_lines:
        text = decode(line, True)
        pieces.append(text[:-1] if text.endswith(NOEOL) else text + CRLF)
    return pieces


def fits(pieces, text):
    """Whether the pieces, one after the other, make TEXT (their {any} and {anyline} too)."""
    joined = "".join(pieces)
    if ANY not in joined and ANYLINE not in joined:
        return joined == text
    return stdout_matches(joined, text.encode("latin-1"))


def gap_lines(raw_lines, pieces, gap):
    """The block lines for GAP, the output between two lines kept: the case's lines between them
    where they still make it; else the most of them at its start, then the most of them at its
    end, that still make a part of it that begins or ends at a line end, and the rest written
    out."""
    if fits(pieces, gap):
        return list(raw_lines)
    splits = [0] + [m.end() for m in re.finditer(CRLF, gap)]
    if splits[-1] != len(gap):
        splits.append(len(gap))
    head, cut = 0, 0
    for count in range(len(pieces) - 1, 0, -1):
        at = next((p for p in splits if fits(pieces[:count], gap[:p])), None)
        if at is not None:
            head, cut = count, at
            break
    tail, end = 0, len(gap)
    for count in range(len(pieces) - head - 1, 0, -1):
        at = next((p for p in reversed(splits) if p >= cut and fits(pieces[-count:], gap[p:])),
                  None)
        if at is not None:
            tail, end = count, at
            break
    return (list(raw_lines[:head]) + literal_lines(gap[cut:end]) +
            list(raw_lines[len(raw_lines) - tail:]))


def stdout_lines(raw_lines, actual):
    """The block lines of a standard output for ACTUAL (bytes): the case's lines kept where
    their text still stands in the output in order (the most bytes so kept), the rest of the
    output written out, unless the case's lines between two kept ones still make it."""
    text = actual.decode("latin-1")
    pieces = pieces_of(raw_lines)
    # The best choice of kept lines, by a table over their places in the output: for each
    # place a line can stand at, the most bytes kept up to and with it there.
    chosen = {}  # (piece index, start) -> (bytes kept, previous (index, start) or None)
    ends = []    # (end, bytes kept, (index, start)) of the choices made so far, by piece order
    for index, piece in enumerate(pieces):
        if not piece or ANY in piece or ANYLINE in piece:
            continue  # kept only where the lines around it are
        found = []
        start = text.find(piece)
        while start >= 0:
            # On a tie, the line kept at the earlier place.
            before = max(((kept, -key[1], key) for end, kept, key in ends if end <= start),
                         default=(0, 0, None))
            found.append((start, before[0] + len(piece), before[2]))
            start = text.find(piece, start + 1)
        for start, kept, previous in found:
            chosen[(index, start)] = (kept, previous)
            ends.append((start + len(piece), kept, (index, start)))
    key = max(((kept, -k[1], k) for k, (kept, _) in chosen.items()), default=(0, 0, None))[2]
    kept = []
    while key is not None:
        kept.append(key)
        key = chosen[key][1]
    kept.reverse()

    out = []
    at, index = 0, 0
    for piece_index, start in kept + [(len(pieces), len(text))]:
        out += gap_lines(raw_lines[index:piece_index], pieces[index:piece_index], text[at:start])
        if piece_index < len(pieces):
            out.append(raw_lines[piece_index])
            at, index = start + len(pieces[piece_index]), piece_index + 1
    return out


def inline_text(actual):
    """An inline value that stands for ACTUAL (bytes) as it is."""
    return literal(actual.decode("latin-1"))


# ----------------------------------------------------------------------------------------------
# The file

def failing(case, outcome):
    """The keys of CASE whose comparison with OUTCOME fails, of those the update rewrites."""
    keys = []
    if case.stdout is not None and not stdout_matches(case.stdout, outcome.stdout):
        keys.append("stdout")
    log = outcome.log
    if log is not None and case.log is not None and (
            len(case.log) != len(log) or not all(matches(p, l) for p, l in zip(case.log, log))):
        keys.append("log")
    if log is not None and case.state is not None and "end" in log:
        state = log[len(log) - log[::-1].index("end"):]
        if len(state) != len(case.state) or not all(
                matches(p, l) for p, l in zip(case.state, state)):
            keys.append("state")
    return keys


def new_value(case, key, outcome):
    """The lines of KEY's value, rewritten for OUTCOME: a list of block lines, or a str for an
    inline value."""
    kind, raw = case.values[key]
    if key == "stdout":
        if kind == "inline":
            return inline_text(outcome.stdout)
        return stdout_lines(raw, outcome.stdout)
    log = outcome.log
    lines = log if key == "log" else log[len(log) - log[::-1].index("end"):]
    out = log_lines(case.log if key == "log" else case.state, lines)
    if kind == "inline" and len(out) == 1:
        return out[0]
    return out


def written(key, value, indent):
    if isinstance(value, str):
        return ["%s: %s" % (key, value)]
    return ["%s:" % key] + [indent + line for line in value]


def update(path, runner, members, only=None):
    """Runs the cases of PATH (with ONLY, those whose name holds it), rewrites the values that
    no longer match, and runs the cases that failed again. Gives the lines to print and whether
    every case passes now."""
    report = []
    edits = []  # (first line, last line, key, new value)
    failed = set()
    for case in read_cases(path, members):
        if only and only not in case.name:
            continue
        outcome = runner.run(case)
        if not outcome.problems:
            continue
        failed.add(case.name)
        keys = failing(case, outcome)
        label = "%s %s" % (case.where, case.name)
        shared = [k for k in keys if k not in case.own]
        if shared:
            report.append("left alone %s: %s from the defaults or a table's template, shared "
                          "with other cases" % (label, ", ".join(shared)))
            continue
        # A case that fails on more than these values ends otherwise than it did: it is left
        # as it stands, for a look.
        rest = copy.copy(case)
        rest.stdout = rest.log = rest.state = None
        if problems_of(rest, outcome):
            report.append("left alone %s: it fails on more than its output and log" % label)
            continue
        for key in keys:
            first, last = case.own[key]
            edits.append((first, last, key, new_value(case, key, outcome)))
        report.append("rewritten  %s: %s" % (label, ", ".join(keys)))
    if edits:
        with open(path, encoding="utf-8") as f:
            lines = f.read().split("\n")
        for first, last, key, value in sorted(edits, reverse=True):
            following = lines[first] if first < last else ""
            indent = following[:len(following) - len(following.lstrip(" \t"))] or "    "
            lines[first - 1:last] = written(key, value, indent)
        with open(path, "w", encoding="utf-8") as f:
            f.write("\n".join(lines))
    # What still fails once the file is rewritten.
    clean = True
    for case in read_cases(path, members) if failed else []:
        if case.name not in failed:
            continue
        label = "%s %s" % (case.where, case.name)
        problems = runner.run(case).problems
        if problems:
            clean = False
            report.append("FAIL %s" % label)
            report += ["     " + p for p in problems]
    return report, clean
