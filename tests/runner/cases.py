r"""Case files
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
invoke that writes its object and member out names a member of that object (case aside), as the
built editor lists them (jedsim-members, the runner's --members). The runner refuses a case file
with any other pattern.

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

import copy
import os
import re
import shlex

from runner.members import object_kind
from runner.texts import (CaseError, MACRO_NAMES, SCENARIO_MACRO, expand_macro, text_value,
                          to_bytes)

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


# ----------------------------------------------------------------------------------------------
# Reading case files

class Section:
    def __init__(self, kind, title, lineno):
        self.kind = kind          # "defaults", "case" or "table"
        self.title = title
        self.lineno = lineno
        self.keys = []            # (key, ("inline", str) | ("block", [str]))
        self.rows = None          # table rows: [lineno, [cells]]
        self.ends = {}            # the line of a key -> the last line of its value


def read_sections(path):
    with open(path, encoding="utf-8") as f:
        lines = f.read().split("\n")
    sections = [Section("defaults", "", 1)]
    block = None                  # the list that indented lines go to
    block_key = None              # the line of the key whose value that block is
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
            if block_key is not None:
                sections[-1].ends[block_key] = lineno
            continue
        block = None
        block_key = None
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
                section.ends[lineno] = lineno
            else:
                section.keys.append((key, ("block", []), lineno))
                section.ends[lineno] = lineno
                block = section.keys[-1][1][1]
                block_key = lineno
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
        self.own = {}             # key -> (first, last line) of a value the case's own section gives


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


def read_cases(path, members=None):
    """The cases of the file PATH. MEMBERS, the names of each of the editor's objects' members
    in lower case, checks the names in log patterns (None: not checked)."""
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
                if section.kind == "case":
                    case.own[key] = (n, section.ends[n])
            # the row's cells fill the defaults too
            if case.scenario is not DEMO:
                case.scenario = substitute(("block", case.scenario), names, cells)[1]
            case.env = {k: substitute(("inline", v), names, cells)[1] for k, v in case.env.items()}
            case.values = {k: substitute(v, names, cells) for k, v in case.values.items()}
            compile_case(case, members)
            cases.append(case)
    return cases


def compile_case(case, members):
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
                        [log_pattern(line, fold, members)
                         for line in ([raw] if kind == "inline" else raw)])
            else:
                setattr(case, key.replace("-", "_"), None)
    except CaseError as e:
        raise CaseError("%s: case %s: %s" % (case.where, case.name, e))
    except ValueError as e:
        raise CaseError("%s: case %s: %s" % (case.where, case.name, e))


LOG_KINDS = {"create", "lookup", "invoke", "free", "end", "held", "mapmode", "surface"}


def log_pattern(line, fold=False, members=None):
    """A log pattern: the line as written and its regular expression; `fold` ignores letter
    case. Refuses a pattern that no log line could match; with MEMBERS (the names of each
    object's members in lower case), one that names a member its object does not have."""
    words = line.split(" ")
    if "*" not in words[0] and words[0] not in LOG_KINDS:
        raise CaseError("log pattern %r: no log line starts with %r" % (line, words[0]))
    if members is not None and words[0] in ("lookup", "invoke") and len(words) > 2 \
            and "*" not in words[1] + words[2] \
            and words[2].lower() not in members.get(object_kind(words[1]), ()):
        raise CaseError("log pattern %r: the editor's %s has no member %r"
                        % (line, object_kind(words[1]), words[2]))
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
