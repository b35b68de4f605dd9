"""The program's own texts (banner, prompts, messages, report) and the texts of a case file: its
macros and escapes, decoded into the bytes a case sends or expects, and a scenario's bytes."""

import re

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
