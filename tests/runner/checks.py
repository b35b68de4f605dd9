"""A run compared with its case: standard output, the editor's log and the debugger's channel
(the program's standard error, natively or as Wine's traces)."""

import difflib
import re

from runner.cases import STAR
from runner.texts import ANY, ANYLINE, to_bytes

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
