#!/usr/bin/env python3
r"""Transcript tests for gradix: for each case a jedsim scenario, the bytes on standard input, and
the exact bytes expected on standard output, the exit status and the editor's log.

    transcript.py --gradix PATH [--wrapper "wine"] [--winepath] [--server PATH] [-k TEXT] FILE...
    transcript.py --count FILE...

Every case runs the program once, with its scenario written to a temporary file named by
JEDSIM_LEVEL (left unset for the built-in demo level) and a fresh log named by JEDSIM_LOG
(both converted with `winepath -w` under --winepath). The environment is the runner's own without
LANG, LANGUAGE, LC_* and JEDSIM_*, plus what the case sets. Standard input is a pipe (never a
terminal) that carries the case's bytes and is then closed. With --server, the editor's local
server (jedsim.exe) is started under the wrapper for each case, in the case's environment, and
the program only once the server says it serves (JEDSIM_READY): the program's request for the
editor then reaches that fresh server at once, as it reaches a running JED. With --wrapper the log
may be finished by a server process after the program has exited: the runner then waits, a few
seconds at most, until no process of the run (one that carries the case's JEDSIM_LOG) is left; a
server of its own that still runs then is withdrawn (it ends at once unless it made an object
that is still held). It reads the program's pipes for a few seconds at most after the program
has ended: a server of the run that still holds them then (one that Wine started but that no
object was asked of) is stopped, and a note says so, as it does for a server that outlives its
client by more than those few seconds. A
program that has not ended after a minute hangs: it is ended, with every process of its run, and
its case fails. When the program
could not reach the editor at all (it says it runs outside of it, and no log was written) where
a case expects the editor, that case fails and the cases after it are not run but counted as
failed: they could only fail the same way. Under --winepath, a case whose program did all it
should but was then ended by a signal of the host (a crash of Wine's own as the process exits)
is no failure of the program's: it is printed as `crash`, counted as passed, and added to the
file that GRADIX_SIGNALLED names, if any, for the suite to list. One line is printed per case,
then `N passed, N failed`; the exit status is 1 when any case failed. -k runs only the cases whose
name contains TEXT. --count runs nothing and prints each file's number of cases (the Wine suite
spreads the files over its prefixes by it).

Case files
==========

One file per behaviour group (tests/transcripts/*.cases), many cases per file. A file is a
sequence of sections; every line that starts at column 0 is a section line, a key, or a comment:

    # comment                     a comment line (only at column 0)
    defaults                      the keys that follow change the defaults of the later cases
    case NAME                     one case; its keys follow
    table NAME                    a case template; its keys follow, then `rows:`
    KEY: VALUE                    a key with an inline value
    KEY:                          a key whose value is the indented block below it

Keys given before the first section are defaults too. A case starts from the defaults in force
where it stands and its own keys replace them (`scenario+` and `env` add to them instead).

A block is the run of indented lines under its key; the indentation of its first line is removed
from every line. Blank lines inside a block belong to it; blank lines at its end do not.

Keys:

    scenario:     the jedsim scenario, as lines (block) or as one line (inline);
                  `scenario: {demo}` uses the built-in demo level (JEDSIM_LEVEL unset). Two
                  macros stand for what a line cannot show: {byte NN} is the one byte NN (hex),
                  {repeat N TEXT} is TEXT N times; nothing else in a scenario is decoded
    scenario+:    lines added to the end of the scenario in force
    stdin:        the bytes on standard input (text, see below); default nothing
    stdin-from:   `pipe` (default), `devnull` (standard input is /dev/null) or `closed`
                  (the program starts with file descriptor 0 closed)
    stdout-to:    `pipe` (default) or `broken-pipe`: a pipe whose reader has gone, so that every
                  write fails (nothing is then compared but the status and the log)
    stderr-to:    `pipe` (default), `closed` (the program starts with file descriptor 2 closed)
                  or `broken-pipe`; with either of the two, the debugger's channel is not read
    env:          NAME=VALUE ... added to the environment (repeatable)
    args:         command-line arguments, split like a shell line
    stdout:       the exact bytes expected on standard output (text)
    status:       the expected exit status
    server-status: with --server, the exit status of the editor's server that the runner started
                  for the case (jedsim.exe ends with 3 where its scenario has it quit)
    log:          the whole log, line for line (log patterns)
    log-seq:      lines that must appear in the log in this order, others between them allowed
    log-not:      lines that must appear nowhere in the log
    log-once:     lines each of which must appear exactly once in the log
    state:        the lines after the log's `end` line, exactly
    debug:        the lines on the program's debugger's channel, exactly, one pattern each (as
                  log patterns, letter case exact, with the scenario's {byte NN} and
                  {repeat N TEXT}; each starts with "gradix: "); `debug: {none}`
                  when there must be none. Without it, a case that expects status 0 must leave
                  the channel empty and one that expects another status must leave exactly one
                  line there: a complete run writes nothing, an unsuccessful one one line.
    rows:         (tables) a header of column names, then one row per case, cells split at `|`

Text (stdin, stdout). An inline value is taken as it stands, with nothing added. In a block every
line is followed by CR LF, the program's line end, unless the line ends in `\c`. Then macros are
expanded (innermost first) and escapes decoded:

    \r \n \t \0 \\ \xNN (one byte) \{ \} (braces) \c (no line end; last thing on a block line)

    {banner}            the 18 lines of the banner (without the line end after the last)
    {header NAME}       the section header "##(NAME)###..." of 47 characters
    {options}           the opening of the options stage: an empty line, its header, an empty line
    {angle} {scope} {remove}
                        the three prompts, "Angle: " and so on, without line end
    {prompts}           the three prompts in a row, as after three empty answers
    {invalid A}         "Invalid answer, will use default (A)." (also {invalid N})
    {error TEXT}        the error block: a line end (which ends the line that was open, or makes
                        the empty line), "Error:", TEXT and "Press Enter to exit", without the
                        line end after the last; {error} is {error Unexpected Error.}
    {not-jed}           "This is a Jed plugin. It should only be used inside from the Jed
                        environment."
    {report P A R}      the report from its second line on: empty line, header, empty line, the
                        three counter lines with P, A and R, an empty line, "Press Enter to Exit."
                        (its first line is the line end after the progress dots)
    {dots N}  {sp N}    N dots, N spaces
    {empty}             nothing (a visible empty line)
    {any} {anyline}     (stdout only) any bytes; any text without CR or LF

Text characters stand for their UTF-8 bytes, \xNN for the one byte NN.

Log patterns (log, log-seq, log-not, log-once, state): one log line each. `*` matches any run of
characters (`\*` is a star); every other character stands for itself (patterns are not decoded
otherwise), and a pattern matches a log line only as a whole.

    log, log-seq, state   compare letter case exactly: they pin each name as the program sends
                          it (the editor logs a lookup's name as sent, an invoke's member in the
                          editor's own spelling).
    log-not, log-once     ignore letter case in the whole line, as the editor does in member
                          names: `lookup surface0.0 surfflags` in log-not also refuses
                          `lookup surface0.0 SurfFlags`, so a name sent in another spelling
                          cannot slip past. Where the program sends one name in two spellings,
                          they cannot tell the two apart: "read only once" is then log-once on
                          the invoke line, whose member is always the editor's spelling.

The debugger's channel is the program's standard error, less the lines that the stand-in
editor writes there itself (they start with "jedsim: "). Under --winepath the program runs
under Wine, which writes what the program sends to the channel (OutputDebugStringA) as its own
`debugstr` traces on standard error (scripts/wine-env sets WINEDEBUG so): the channel is what
those traces carry, decoded. Wine shows only the first 300 or so characters of a text and marks
the rest "..."; such a line matches a pattern that some line beginning with it would match.

Every log pattern must be able to match some log line: its first word is one of the log's line
kinds (create, lookup, invoke, free, end, held, mapmode, surface) or holds a `*`, and a lookup or
invoke that writes its member's name out names a member of one of the editor's objects (case
aside). The runner refuses a case file with any other pattern.

Tables. The keys of a table are a template: `{COLUMN}` in any value, the defaults included, and
in the table's NAME, is replaced by that row's cell before anything else happens. Each row is one case named by NAME.
Cells are trimmed; write \x20 (stdin, stdout) for a blank at either end and `\|` for a bar.
Rows whose first cell starts with `#` are comments. (A cell `#` that fills a scenario line makes
it a comment, which leaves the line out.)

Example:

    scenario:
        sector
        surface 0 0 1 {flags}

    table flags {flags} become {after}
    stdin: \r\n\r\n\r\n\r\n
    stdout:
        {banner}
        {options}
        {prompts}
        {header WORKING}
        .
        {report 1 {added} 0}
    status: 0
    state:
        mapmode I4:0
        surface 0 0 flags {after}
    rows:
        flags | after | added
        I4:4  | I4:5  | 1
        I4:5  | I4:5  | 0
"""

import argparse
import copy
import difflib
import os
import re
import shlex
import subprocess
import sys
import signal
import tempfile
import threading
import time

class _Demo:
    """The built-in demo level as a case's scenario: one marker, which a copied case keeps."""
    def __copy__(self):
        return self

    def __deepcopy__(self, memo):
        return self


DEMO = _Demo()
KEYS = {"scenario", "scenario+", "stdin", "stdin-from", "stdout-to", "stderr-to", "env", "args",
        "stdout", "status", "log", "log-seq", "log-not", "log-once", "state", "debug",
        "server-status"}
# How long a server of the run may go on after the program has ended: it writes the log's `end`
# and the state lines once its client has let go of everything, and then ends.
LOG_WAIT_SECONDS = 5.0
# How long a server started for a case may take to say that it serves.
SERVER_START_SECONDS = 30.0
# How long the program's pipes may stay open after it has ended: under Wine a server it started
# inherits them and holds them until it ends itself.
PIPE_WAIT_SECONDS = 5.0
# A case whose program has not ended by then hangs (waiting for input that never comes, or for
# an editor that never answers). The slowest case, against the out-of-process editor under Wine
# on a loaded machine, takes a few seconds.
CASE_GUARD_SECONDS = 60.0

ANY = "\ue000"
ANYLINE = "\ue001"
NOEOL = "\ue002"
LBRACE, RBRACE, BACKSLASH = "\ue010", "\ue011", "\ue012"

WIDTH = 47


class CaseError(Exception):
    """A case file that cannot be read."""


# ----------------------------------------------------------------------------------------------
# Texts of the program

def header(name):
    text = "##(" + name + ")"
    return text + "#" * (WIDTH - len(text))


def framed(text=""):
    return "# " + text + " " * (WIDTH - 3 - len(text)) + "#"


BANNER = [
    header("ABOUT"), framed(), framed("Gradix v1.0"),
    framed("The Gradix authors"), framed("gradix@example.org"),
    framed("https://example.org/gradix"), framed("Copyright (c) 2026 The Gradix authors"),
    framed(), "#" * WIDTH, "",
    header("DESCRIPTION"), framed(),
    framed("This plugin will run trough all surfaces in"),
    framed("your level and if it finds a surface with a"),
    framed("slope below a user definied angle it will"),
    framed("floor flag it."),
    framed(), "#" * WIDTH,
]
PROMPTS = {"angle": "Angle: ", "scope": "Process All/Selected (A/S): ",
           "remove": "Remove Floor Flag (Y/N): "}
NOT_JED = "This is a Jed plugin. It should only be used inside from the Jed environment."
CRLF = "\r\n"


def error_block(message):
    return CRLF + "Error:" + CRLF + message + CRLF + "Press Enter to exit"


def report(processed, added, removed):
    return CRLF.join(["", header("REPORT"), "",
                      "Surfaces Processed: %s." % processed,
                      "Floor Flag Added to %s Surface(s)." % added,
                      "Floor Flag Removed from %s Surface(s)." % removed,
                      "", "Press Enter to Exit."])


def count(arg, name):
    if not re.fullmatch(r"\d+", arg):
        raise CaseError("{%s N} needs a count, not %r" % (name, arg))
    return int(arg)


def macro(body, for_stdout):
    name, _, arg = body.partition(" ")
    if name == "banner" and not arg:
        return CRLF.join(BANNER)
    if name == "header" and arg:
        return header(arg)
    if name == "options" and not arg:
        return CRLF + header("OPTIONS") + CRLF
    if name in PROMPTS and not arg:
        return PROMPTS[name]
    if name == "prompts" and not arg:
        return CRLF.join(PROMPTS[p] for p in ("angle", "scope", "remove"))
    if name == "invalid" and arg in ("A", "N"):
        return "Invalid answer, will use default (%s)." % arg
    if name == "error":
        return error_block(arg if arg else "Unexpected Error.")
    if name == "not-jed" and not arg:
        return NOT_JED
    if name == "report":
        parts = arg.split()
        if len(parts) != 3:
            raise CaseError("{report P A R} needs three counts: {%s}" % body)
        return report(*parts)
    if name == "dots":
        return "." * count(arg, name)
    if name == "sp":
        return " " * count(arg, name)
    if name == "empty" and not arg:
        return ""
    if for_stdout and name == "any" and not arg:
        return ANY
    if for_stdout and name == "anyline" and not arg:
        return ANYLINE
    raise CaseError("unknown macro {%s}" % body)


MACRO_NAMES = {"banner", "header", "options", "angle", "scope", "remove", "prompts", "invalid",
               "error", "not-jed", "report", "dots", "sp", "empty", "any", "anyline", "demo",
               "none"}

ESCAPES = {"r": "\r", "n": "\n", "t": "\t", "0": "\0", "{": "{", "}": "}"}


def decode(raw, for_stdout):
    """Expands macros and escapes in one piece of text; gives a str of byte values (0-255) in
    which ANY and ANYLINE may stand."""
    text = raw.encode("utf-8").decode("latin-1")
    text = text.replace("\\\\", BACKSLASH).replace("\\{", LBRACE).replace("\\}", RBRACE)
    innermost = re.compile(r"\{([^{}]*)\}")
    while True:
        found = innermost.search(text)
        if not found:
            break
        text = text[:found.start()] + macro(found.group(1), for_stdout) + text[found.end():]
    if "{" in text or "}" in text:
        raise CaseError("unbalanced brace in %r (write \\{ or \\})" % raw)
    out = []
    i = 0
    while i < len(text):
        c = text[i]
        if c != "\\":
            out.append(c)
            i += 1
            continue
        nxt = text[i + 1:i + 2]
        if nxt in ESCAPES:
            out.append(ESCAPES[nxt])
            i += 2
        elif nxt == "x" and re.fullmatch(r"[0-9A-Fa-f]{2}", text[i + 2:i + 4]):
            out.append(chr(int(text[i + 2:i + 4], 16)))
            i += 4
        elif nxt == "c" and i + 2 == len(text):
            out.append(NOEOL)
            i += 2
        else:
            raise CaseError("unknown escape in %r" % raw)
    return "".join(out).replace(BACKSLASH, "\\").replace(LBRACE, "{").replace(RBRACE, "}")


SCENARIO_MACRO = re.compile(r"\{(?:byte ([0-9A-Fa-f]{2})|repeat (\d+) ([^{}]*))\}")


def expand_macro(found):
    """The bytes of a {byte NN} or {repeat N TEXT} that SCENARIO_MACRO found."""
    if found.group(1) is not None:
        return bytes([int(found.group(1), 16)])
    return found.group(3).encode("utf-8") * int(found.group(2))


def scenario_bytes(lines):
    """The scenario file's bytes: its lines in UTF-8, each closed by LF, with {byte NN} and
    {repeat N TEXT} expanded."""
    out = []
    for line in lines:
        at = 0
        for found in SCENARIO_MACRO.finditer(line):
            out.append(line[at:found.start()].encode("utf-8"))
            out.append(expand_macro(found))
            at = found.end()
        out.append(line[at:].encode("utf-8") + b"\n")
    return b"".join(out)


def text_value(value, for_stdout):
    """The decoded text of an inline value or of a block of lines."""
    kind, raw = value
    if kind == "inline":
        text = decode(raw, for_stdout)
        if NOEOL in text:
            raise CaseError("\\c belongs at the end of a block line")
        return text
    pieces = []
    for line in raw:
        text = decode(line, for_stdout)
        pieces.append(text[:-1] if text.endswith(NOEOL) else text + CRLF)
    return "".join(pieces)


def to_bytes(text):
    return text.encode("latin-1")


# ----------------------------------------------------------------------------------------------
# Reading case files

class Section:
    def __init__(self, kind, title, lineno):
        self.kind = kind          # "defaults", "case" or "table"
        self.title = title
        self.lineno = lineno
        self.keys = []            # (key, ("inline", str) | ("block", [str]))
        self.rows = None          # table rows: [lineno, [cells]]


def read_sections(path):
    with open(path, encoding="utf-8") as f:
        lines = f.read().split("\n")
    sections = [Section("defaults", "", 1)]
    block = None                  # the list that indented lines go to
    pending_blank = 0
    for lineno, line in enumerate(lines, 1):
        if line.strip() == "":
            if block is not None:
                pending_blank += 1
            continue
        if line[0] in " \t":
            if block is None:
                raise CaseError("%s:%d: indented line outside a block" % (path, lineno))
            block.extend([("", lineno)] * pending_blank)
            pending_blank = 0
            block.append((line, lineno))
            continue
        block = None
        pending_blank = 0
        if line.startswith("#"):
            continue
        section = sections[-1]
        head, _, rest = line.partition(" ")
        if line == "defaults":
            sections.append(Section("defaults", "", lineno))
        elif head in ("case", "table") and rest.strip():
            sections.append(Section(head, rest.strip(), lineno))
        elif re.match(r"[a-z+-]+:", line):
            key, _, value = line.partition(":")
            value = value.strip()
            if key == "rows":
                if section.kind != "table" or value:
                    raise CaseError("%s:%d: rows: belongs to a table, as a block" % (path, lineno))
                section.rows = []
                block = section.rows
            elif key not in KEYS:
                raise CaseError("%s:%d: unknown key %r" % (path, lineno, key))
            elif value:
                section.keys.append((key, ("inline", value), lineno))
            else:
                section.keys.append((key, ("block", []), lineno))
                block = section.keys[-1][1][1]
        else:
            raise CaseError("%s:%d: cannot read %r" % (path, lineno, line))
    for section in sections:
        for key, (kind, raw), lineno in section.keys:
            if kind == "block":
                raw[:] = dedent(raw, path, lineno)
        if section.kind == "table":
            if not section.rows:
                raise CaseError("%s:%d: table without rows" % (path, section.lineno))
            section.rows = dedent(section.rows, path, section.lineno)
    return sections


def dedent(lines, path, lineno):
    if not lines:
        raise CaseError("%s:%d: empty block" % (path, lineno))
    first = lines[0][0]
    indent = first[:len(first) - len(first.lstrip(" \t"))]
    out = []
    for line, n in lines:
        if line == "":
            out.append("")
        elif not line.startswith(indent):
            raise CaseError("%s:%d: line indented less than its block" % (path, n))
        else:
            out.append(line[len(indent):])
    return out


def split_cells(row):
    cells = re.split(r"(?<!\\)\|", row)
    return [c.strip().replace("\\|", "|") for c in cells]


def substitute(value, names, cells):
    def one(text):
        return re.sub(r"\{([A-Za-z_][\w-]*)\}",
                      lambda m: cells[names.index(m.group(1))] if m.group(1) in names
                      else m.group(0), text)
    kind, raw = value
    return (kind, one(raw)) if kind == "inline" else (kind, [one(line) for line in raw])


class Case:
    def __init__(self):
        self.name = ""
        self.where = ""
        self.scenario = DEMO
        self.values = {}          # key -> value, for every key but scenario and env
        self.env = {}


def apply_key(case, key, value, where):
    kind, raw = value
    if key == "scenario":
        if kind == "inline" and raw == "{demo}":
            case.scenario = DEMO
        else:
            case.scenario = [raw] if kind == "inline" else list(raw)
    elif key == "scenario+":
        if case.scenario is DEMO:
            raise CaseError("%s: scenario+ needs a scenario" % where)
        case.scenario = case.scenario + ([raw] if kind == "inline" else list(raw))
    elif key == "env":
        words = shlex.split(raw if kind == "inline" else " ".join(raw))
        for word in words:
            name, eq, val = word.partition("=")
            if not eq:
                raise CaseError("%s: env wants NAME=VALUE, not %r" % (where, word))
            case.env[name] = val
    else:
        case.values[key] = value


def read_cases(path):
    sections = read_sections(path)
    base = os.path.basename(path)
    defaults = Case()
    cases = []
    for section in sections:
        where = "%s:%d" % (base, section.lineno)
        if section.kind == "defaults":
            for key, value, lineno in section.keys:
                apply_key(defaults, key, value, "%s:%d" % (base, lineno))
            continue
        if section.kind == "case":
            rows = [(section.lineno, [], [])]
        else:
            names = split_cells(section.rows[0])
            clash = [n for n in names if n in MACRO_NAMES or not re.fullmatch(r"[A-Za-z_][\w-]*", n)]
            if clash:
                raise CaseError("%s: bad column names %s" % (where, clash))
            rows = []
            for i, row in enumerate(section.rows[1:], 1):
                if not row.strip() or row.lstrip().startswith("#"):
                    continue
                cells = split_cells(row)
                if len(cells) != len(names):
                    raise CaseError("%s: row %d has %d cells for %d columns"
                                    % (where, i, len(cells), len(names)))
                rows.append((section.lineno, names, cells))
        for lineno, names, cells in rows:
            case = copy.deepcopy(defaults)
            case.name = substitute(("inline", section.title), names, cells)[1]
            case.where = where
            for key, value, n in section.keys:
                apply_key(case, key, value, "%s:%d" % (base, n))
            # the row's cells fill the defaults too
            if case.scenario is not DEMO:
                case.scenario = substitute(("block", case.scenario), names, cells)[1]
            case.env = {k: substitute(("inline", v), names, cells)[1] for k, v in case.env.items()}
            case.values = {k: substitute(v, names, cells) for k, v in case.values.items()}
            compile_case(case)
            cases.append(case)
    return cases


def compile_case(case):
    v = case.values
    try:
        case.stdin = to_bytes(text_value(v["stdin"], False)) if "stdin" in v else b""
        case.stdin_from = v.get("stdin-from", ("inline", "pipe"))[1]
        if case.stdin_from not in ("pipe", "devnull", "closed"):
            raise CaseError("stdin-from is pipe, devnull or closed")
        case.stdout_to = v.get("stdout-to", ("inline", "pipe"))[1]
        if case.stdout_to not in ("pipe", "broken-pipe"):
            raise CaseError("stdout-to is pipe or broken-pipe")
        case.stderr_to = v.get("stderr-to", ("inline", "pipe"))[1]
        if case.stderr_to not in ("pipe", "closed", "broken-pipe"):
            raise CaseError("stderr-to is pipe, closed or broken-pipe")
        case.debug = None
        if "debug" in v:
            kind, raw = v["debug"]
            lines = [raw] if kind == "inline" else raw
            case.debug = [] if lines == ["{none}"] else [debug_pattern(l) for l in lines]
        case.args = shlex.split(v["args"][1] if v["args"][0] == "inline"
                                else " ".join(v["args"][1])) if "args" in v else []
        case.stdout = text_value(v["stdout"], True) if "stdout" in v else None
        case.status = int(v["status"][1]) if "status" in v else None
        case.server_status = int(v["server-status"][1]) if "server-status" in v else None
        for key in ("log", "log-seq", "log-not", "log-once", "state"):
            if key in v:
                kind, raw = v[key]
                fold = key in ("log-not", "log-once")
                setattr(case, key.replace("-", "_"),
                        [log_pattern(line, fold) for line in ([raw] if kind == "inline" else raw)])
            else:
                setattr(case, key.replace("-", "_"), None)
    except CaseError as e:
        raise CaseError("%s: case %s: %s" % (case.where, case.name, e))
    except ValueError as e:
        raise CaseError("%s: case %s: %s" % (case.where, case.name, e))


LOG_KINDS = {"create", "lookup", "invoke", "free", "end", "held", "mapmode", "surface"}
# The program's own list of the editor's members (src/host/jed.h): the names it sends.
JED_H = os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "src", "host", "jed.h")


def program_members():
    """The names of the editor's members as the program sends them, read from its list."""
    with open(JED_H, encoding="utf-8") as header:
        names = set(re.findall(r'inline constexpr (?:Query|Command|Property) \w+\{"([^"]+)"\};',
                               header.read()))
    if not names:
        raise CaseError("no member of the editor found in %s" % JED_H)
    return names


# The members of the editor's objects, whatever the letter case: jedsim answers these.
MEMBERS = {m.lower() for m in program_members()}


def log_pattern(line, fold=False):
    """A log pattern: the line as written and its regular expression; `fold` ignores letter
    case. Refuses a pattern that no log line could match."""
    words = line.split(" ")
    if "*" not in words[0] and words[0] not in LOG_KINDS:
        raise CaseError("log pattern %r: no log line starts with %r" % (line, words[0]))
    if words[0] in ("lookup", "invoke") and len(words) > 2 and "*" not in words[1] + words[2] \
            and words[2].lower() not in MEMBERS:
        raise CaseError("log pattern %r: the editor has no member %r" % (line, words[2]))
    pieces = re.split(r"(\\\*|\*)", line)
    regex = "".join(".*" if p == "*" else re.escape("*" if p == "\\*" else p) for p in pieces)
    return line, re.compile(regex + r"\Z", re.IGNORECASE if fold else 0)


DEBUG_PREFIX = "gradix: "
STAR = object()


def debug_pattern(line):
    """A pattern of a line on the debugger's channel: the line as written and its pieces, texts
    and STAR (any run of characters). Refuses one that no line of the program could match."""
    if not line.startswith(DEBUG_PREFIX):
        raise CaseError("debug pattern %r: the program's lines start with %r" % (line, DEBUG_PREFIX))
    text = SCENARIO_MACRO.sub(lambda m: expand_macro(m).decode("latin-1"), line)
    pieces = [STAR if p == "*" else ("*" if p == "\\*" else p)
              for p in re.split(r"(\\\*|\*)", text) if p]
    return line, pieces


def glob_matches(pieces, text, partial=False):
    """Whether TEXT matches the pieces whole; with `partial`, whether some text that begins with
    TEXT does (a line that Wine cut short)."""
    if not pieces:
        return text == ""
    head, rest = pieces[0], pieces[1:]
    if head is STAR:
        return any(glob_matches(rest, text[i:], partial) for i in range(len(text) + 1))
    if partial and len(text) <= len(head):
        return head.startswith(text)
    return text.startswith(head) and glob_matches(rest, text[len(head):], partial)


WINE_DEBUGSTR = re.compile(
    r'^[0-9a-f]+:(?:trace|warn|err|fixme):debugstr:OutputDebugString[AW] "(.*)"(\.\.\.)?$')
WINE_ESCAPES = {"n": "\n", "r": "\r", "t": "\t", '"': '"', "\\": "\\", "a": "\a",
                "b": "\b", "f": "\f", "v": "\v", "0": "\0"}


def wine_unescape(text):
    """The characters that Wine's trace of a text stands for (latin-1 for bytes)."""
    out = []
    i = 0
    while i < len(text):
        c = text[i]
        if c == "\\" and i + 1 < len(text):
            nxt = text[i + 1]
            if nxt == "x" and re.fullmatch(r"[0-9a-fA-F]{2}", text[i + 2:i + 4]):
                out.append(chr(int(text[i + 2:i + 4], 16)))
                i += 4
                continue
            if nxt in WINE_ESCAPES:
                out.append(WINE_ESCAPES[nxt])
                i += 2
                continue
        out.append(c)
        i += 1
    return "".join(out)


def debug_channel(stderr, wine):
    """The lines that the program wrote on its debugger's channel, each with whether it was cut
    short on its way (by Wine's trace), from the program's standard error (bytes). Under Wine
    each text the program sent is one line, less the line end it closes with."""
    text = stderr.decode("latin-1")
    if not wine:
        lines = text.split("\n")
        if lines[-1] == "":
            lines.pop()
        return [(line, False) for line in lines if not line.startswith("jedsim: ")]
    channel = []
    for line in text.split("\n"):
        found = WINE_DEBUGSTR.match(line.rstrip("\r"))
        if found:
            sent, cut = wine_unescape(found.group(1)), found.group(2) is not None
            channel.append((sent[:-1] if sent.endswith("\n") and not cut else sent, cut))
    return channel


def check_debug(case, channel):
    problems = []
    shown = ["  %r%s" % (line, " (cut short by Wine)" if cut else "") for line, cut in channel]
    if case.debug is not None:
        ok = len(channel) == len(case.debug) and all(
            glob_matches(p[1], line, cut) for p, (line, cut) in zip(case.debug, channel))
        if not ok:
            problems.append("the debugger's channel differs: expected")
            problems += ["  %r" % p[0] for p in case.debug] or ["  (nothing)"]
            problems.append("but it holds")
            problems += shown or ["  (nothing)"]
    elif case.status == 0 and channel:
        problems.append("a complete run wrote on the debugger's channel:")
        problems += shown
    elif case.status not in (None, 0) and len(channel) != 1:
        problems.append("an unsuccessful run must write one line on the debugger's channel, "
                        "not %d%s" % (len(channel), ":" if channel else ""))
        problems += shown
    return problems


# ----------------------------------------------------------------------------------------------
# Running a case

def visible(data):
    """Splits bytes into lines after LF and shows CR, LF and every other control byte."""
    out = []
    for chunk in re.split(rb"(?<=\n)", data):
        if not chunk:
            continue
        s = ""
        for b in chunk:
            c = chr(b)
            if c == "\r":
                s += "\\r"
            elif c == "\n":
                s += "\\n"
            elif c == "\\":
                s += "\\\\"
            elif 32 <= b < 127:
                s += c
            else:
                s += "\\x%02x" % b
        out.append(s)
    return out


def stdout_matches(expected, actual):
    if ANY not in expected and ANYLINE not in expected:
        return to_bytes(expected) == actual
    regex = b""
    for piece in re.split("([" + ANY + ANYLINE + "])", expected):
        if piece == ANY:
            regex += b".*?"
        elif piece == ANYLINE:
            regex += b"[^\r\n]*"
        else:
            regex += re.escape(to_bytes(piece))
    return re.fullmatch(regex, actual, re.DOTALL) is not None


def stdout_diff(expected, actual):
    shown = to_bytes(expected.replace(ANY, "{any}").replace(ANYLINE, "{anyline}"))
    return list(difflib.unified_diff(visible(shown), visible(actual), "expected", "actual",
                                     lineterm="", n=3))


def matches(pattern, line):
    return pattern[1].match(line) is not None


def check_log(case, log):
    problems = []
    if case.log is not None:
        if len(case.log) != len(log) or not all(matches(p, l) for p, l in zip(case.log, log)):
            problems.append("log differs:")
            problems += ["  " + d for d in difflib.unified_diff(
                [p[0] for p in case.log], log, "expected", "actual", lineterm="", n=2)]
    if case.log_seq is not None:
        at = 0
        for pattern in case.log_seq:
            while at < len(log) and not matches(pattern, log[at]):
                at += 1
            if at == len(log):
                problems.append("log lacks, in this order: %s" % pattern[0])
                break
            at += 1
    if case.log_not is not None:
        for pattern in case.log_not:
            for line in log:
                if matches(pattern, line):
                    problems.append("log has %r (matches %r)" % (line, pattern[0]))
    if case.log_once is not None:
        for pattern in case.log_once:
            found = [line for line in log if matches(pattern, line)]
            if len(found) != 1:
                problems.append("log has %d lines matching %r, not one%s"
                                % (len(found), pattern[0], "".join("\n       " + l for l in found)))
    if case.state is not None:
        if "end" not in log:
            problems.append("log has no end line")
        else:
            state = log[len(log) - log[::-1].index("end"):]
            if len(state) != len(case.state) or not all(
                    matches(p, l) for p, l in zip(case.state, state)):
                problems.append("state after end differs:")
                problems += ["  " + d for d in difflib.unified_diff(
                    [p[0] for p in case.state], state, "expected", "actual", lineterm="", n=2)]
    return problems


def wants_log(case):
    return any(x is not None
               for x in (case.log, case.log_seq, case.log_not, case.log_once, case.state))


def read_log(path):
    try:
        with open(path, "rb") as f:
            return f.read().decode("utf-8", "replace")
    except FileNotFoundError:
        return None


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


def run_program(cmd, stdin_bytes, **kwargs):
    """Runs CMD to its end with STDIN_BYTES on a pipe (None: KWARGS say what standard input is)
    and gives its status and what it wrote, how many servers of the run were stopped, and
    whether it hung. A program that has not ended within CASE_GUARD_SECONDS hangs: it and every
    process of its run are ended. Its pipes are read for at most PIPE_WAIT_SECONDS after it has
    ended; a process of this run that still holds them (a server) is then ended."""
    if stdin_bytes is not None:
        kwargs["stdin"] = subprocess.PIPE
    proc = subprocess.Popen(cmd, **kwargs)
    outputs = {"stdout": [], "stderr": []}
    threads = [threading.Thread(target=drain, args=(getattr(proc, name), outputs[name]),
                                daemon=True)
               for name in outputs if getattr(proc, name) is not None]
    if proc.stdin is not None:
        threads.append(threading.Thread(target=feed, args=(proc.stdin, stdin_bytes), daemon=True))
    for t in threads:
        t.start()
    hung = False
    leftover = 0
    try:
        proc.wait(CASE_GUARD_SECONDS)
    except subprocess.TimeoutExpired:
        hung = True
        proc.kill()
        stop_servers_of(kwargs["env"])
        proc.wait()
    deadline = time.monotonic() + PIPE_WAIT_SECONDS
    for t in threads:
        t.join(max(0.0, deadline - time.monotonic()))
    if any(t.is_alive() for t in threads):
        leftover += stop_servers_of(kwargs["env"])
        for t in threads:
            t.join(PIPE_WAIT_SECONDS)
    return (Completed(proc.returncode, b"".join(outputs["stdout"]), b"".join(outputs["stderr"])),
            leftover, hung)


class Runner:
    def __init__(self, opts):
        self.gradix = opts.gradix
        self.wrapper = shlex.split(opts.wrapper) if opts.wrapper else []
        self.winepath = opts.winepath
        self.server = opts.server
        self.leftover_servers = 0
        self.unreachable = False
        self.signalled = None

    def path_for_program(self, path):
        return windows_path(path) if self.winepath else path

    def environment(self, case, level, log):
        env = {k: v for k, v in os.environ.items()
               if not (k in ("LANG", "LANGUAGE") or k.startswith("LC_") or k.startswith("JEDSIM_"))}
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
                    return [problem]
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
            if case.stdin_from == "pipe":
                proc, leftover, hung = run_program(cmd, case.stdin, **kwargs)
            else:
                proc, leftover, hung = run_program(cmd, None, stdin=subprocess.DEVNULL, **kwargs)
            self.leftover_servers += leftover
            for fd in closers:
                os.close(fd)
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

        problems = []
        if hung:
            problems.append("the program did not end within %d s: it hangs, and was ended"
                            % CASE_GUARD_SECONDS)
        if case.status is not None and proc.returncode != case.status:
            problems.append("exit status %d, expected %d" % (proc.returncode, case.status))
        if case.server_status is not None and server is not None and \
                server.returncode != case.server_status:
            problems.append("the editor's server ended with status %d, expected %d"
                            % (server.returncode, case.server_status))
        if case.stdout is not None and not stdout_matches(case.stdout, proc.stdout):
            problems.append("standard output differs:")
            problems += ["  " + d for d in stdout_diff(case.stdout, proc.stdout)]
        if wants_log(case):
            if text is None and (case.log or case.log_seq or case.state):
                problems.append("no log was written")
            else:
                problems += check_log(case, log)
        if case.stderr_to == "pipe":
            problems += check_debug(case, debug_channel(proc.stderr, self.winepath))
        self.signalled = wine_signal(self.winepath, case, proc.returncode, hung, problems)
        if self.signalled:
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
        return problems


def wine_signal(under_wine, case, returncode, hung, problems):
    """What to say of a run under Wine whose only fault is that its program was ended by a
    signal of the host after it had done all it should (its output, log and debugger's channel as
    expected). A Windows program cannot end so by itself: a fault in its own code ends it with an
    exception's status. Wine 8.0 ends a process so when one of its threads is still starting as the
    process exits (its COM calls run on threads that Wine starts as it needs them); the case is
    counted as passed and said to be such a run, and the suite lists it (GRADIX_SIGNALLED). Gives
    None for every other run."""
    if not (under_wine and returncode < 0 and not hung and case.status is not None and
            problems == ["exit status %d, expected %d" % (returncode, case.status)]):
        return None
    try:
        name = signal.Signals(-returncode).name
    except ValueError:
        name = "signal %d" % -returncode
    return ("Wine ended the program with %s after a complete, correct run (exit status %d, "
            "expected %d): not counted as a failure" % (name, returncode, case.status))


def main():
    parser = argparse.ArgumentParser(description="Runs gradix transcript cases.")
    parser.add_argument("--gradix", help="the program to run")
    parser.add_argument("--wrapper", help='a command to run it under, e.g. "wine"')
    parser.add_argument("--winepath", action="store_true",
                        help="hand the program Windows paths (winepath -w)")
    parser.add_argument("--server",
                        help="the editor's local server, started under the wrapper for each case")
    parser.add_argument("-k", dest="only", help="run only the cases whose name contains this")
    parser.add_argument("--count", action="store_true",
                        help="run nothing: print each file's number of cases, as NNNNN FILE")
    parser.add_argument("files", nargs="+", metavar="FILE")
    opts = parser.parse_args()
    if opts.count:
        for path in opts.files:
            try:
                count = len(read_cases(path))
            except (CaseError, OSError):
                count = 0  # its test says what is wrong with it
            print("%05d %s" % (count, path))
        return 0
    if not opts.gradix:
        parser.error("--gradix is required")

    runner = Runner(opts)
    passed = failed = 0
    signalled = []
    for path in opts.files:
        try:
            cases = read_cases(path)
        except (CaseError, OSError) as e:
            print("FAIL %s: %s" % (path, e))
            failed += 1
            continue
        for case in cases:
            if opts.only and opts.only not in case.name:
                continue
            label = "%s %s" % (case.where, case.name)
            if runner.unreachable:
                failed += 1
                print("FAIL %s (not run: the editor could not be reached)" % label)
                continue
            problems = runner.run(case)
            if runner.signalled:
                signalled.append("%s %s: %s\n" % (os.path.abspath(path), case.name,
                                                  runner.signalled))
                passed += 1
                print("crash " + label)
                print("     " + runner.signalled)
            elif problems:
                failed += 1
                print("FAIL " + label)
                for p in problems:
                    print("     " + p)
            else:
                passed += 1
                print("ok   " + label)
            sys.stdout.flush()
    if runner.leftover_servers:
        print("note: %d server(s) that no object was asked of held the program's output after it"
              " had ended, or outlived it, and were stopped" % runner.leftover_servers)
    if signalled:
        print("note: %d case(s) passed whose program Wine then ended with a signal (\"crash\" "
              "above)" % len(signalled))
        if os.environ.get("GRADIX_SIGNALLED"):
            with open(os.environ["GRADIX_SIGNALLED"], "a") as f:
                f.writelines(signalled)
    print("%d passed, %d failed" % (passed, failed))
    return 1 if failed else 0


if __name__ == "__main__":
    sys.exit(main())
