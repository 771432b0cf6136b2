#!/usr/bin/env python3
"""quorvane --batch on a table of input lines, in both forms: one output line for each input
line, of eleven fields; a well-formed line gives what --integrate gives for its three texts (the
same status, result, estimate, evaluations, limitation, reading or message) and a malformed one
its own message; the JSON form is valid JSON for any input bytes, with the texts read back as
they came in (each ill-formed UTF-8 part as U+FFFD); the tab form keeps to its columns. The exit
status is the worst of the lines'.

Usage: batch_lines.py PROGRAM
"""
import json
import math
import os
import re
import subprocess
import sys

PROGRAM = sys.argv[1]
COLUMNS = ["lower", "upper", "integrand", "value", "result", "status", "estimate", "evaluations",
           "limitation", "reading", "message"]
EXIT_STATUSES = {"converged": 0, "unconverged": 1, "refused": 2, "failed": 2, "malformed": 2}
failures = []

# An input line and what its output line must say: None for a well-formed line, whose outcome is
# --integrate's; else the malformed line's message.
CASES = [
    (b"0\t1\tx^2", None),
    (b"-1\tPi/Pi\t1/2", None),
    (b"0\t1\t1/x", None),
    (b"0\tinf\texp(-x)", None),
    (b"-inf\t0\texp(x)", None),
    ("0\t\u221e\texp(-x)".encode(), None),
    (b"0\t1\tq*x", None),
    (b"0\tPi*\tx", None),
    (b"inf\t1\tx", None),
    (b"Pi\t1\tx", None),
    (b"\t1\tx", None),
    (b"0\t1\t1/(x-x)", None),
    (b"0\t1\tsqrt(x-2)", None),
    (b"0\t1\t" + b"x" * 300, None),
    (b"0\t1\tx^2\r", None),                        # a line end written as CR LF
    (b"0\t1", "Expected 3 fields separated by tabs, found 2"),
    (b"", "Expected 3 fields separated by tabs, found 1"),
    (b"0\t1\tx\tx", "Expected 3 fields separated by tabs, found 4"),
    (b"0\t1\t" + b"x" * 4092 + b"\r", None),         # 4096 bytes and the line end
    (b"0\t1\t" + b"x" * 4093, "Line longer than 4096 bytes"),
    (b"0\t1\t" + b"x" * 70000, "Line longer than 4096 bytes"),
    (b"0\t1\0\tx", "NUL byte in the line"),
    (b"0\t1\tx^2", None),                          # the run goes on after every kind
]
# Texts that JSON must escape or replace, in every field that echoes them.
HOSTILE = [
    b'\xff\xfe"\\\x01\x1b[31m\x7f',                # not UTF-8, a quote, a backslash, controls, DEL
    b"\xc0\xaf\xed\xa0\x80\xe2\x88x\xf4\x90\x80\x80",  # overlong, surrogate, cut short, past U+10FFFF
    "\u00e9\u2212\U0001d4b3".encode(),             # well-formed, kept as it is
]
for text in HOSTILE:
    CASES += [(text + b"\t1\tx", None), (b"0\t" + text + b"\tx", None), (b"0\t1\t" + text, None)]


def fail(what):
    failures.append(what)


def printable(text):
    """A text as the tab form and the messages show it: a control character as ^X."""
    return "".join("^" + chr(ord(c) ^ 0x40) if ord(c) < 0x20 or ord(c) == 0x7F else c for c in text)


def integrate(line):
    """--integrate's exit status, standard output lines and standard error for a line's texts."""
    texts = line.rstrip(b"\r").split(b"\t")
    run = subprocess.run([PROGRAM, "--integrate"] + texts, capture_output=True)
    return run.returncode, run.stdout.decode("utf-8", "replace").splitlines(), run.stderr


def estimate_text(value):
    """The estimate as the program's lines write it: two digits, "E", the exponent bare; "0";
    for null, which stands for a magnitude that is no finite number, "INF" or "NAN"."""
    if value is None:
        return "INF or NAN"
    if value == 0:
        return "0"
    mantissa, exponent = f"{value:.1E}".split("E")
    return f"{mantissa}E{int(exponent)}"


def check_outcome(line, fields):
    status, lines, error = integrate(line)
    if EXIT_STATUSES[fields["status"]] != status or (status == 2) != (fields["message"] is not None):
        fail(f"{line[:60]!r}: {fields['status']}, but --integrate ends with {status}")
        return
    if status == 2:
        said = error.decode("utf-8", "replace").removeprefix("quorvane: ").rstrip("\n")
        if printable(fields["message"]) != said:
            fail(f"{line[:60]!r}: message {fields['message']!r}, --integrate says {said!r}")
        if any(fields[name] is not None for name in COLUMNS[3:5] + COLUMNS[6:10]):
            fail(f"{line[:60]!r}: a result's field given for a line without one: {fields}")
        return
    estimate = re.search(r"[Ee]rror estimate (\S+) after (\d+) evaluations$", lines[1])
    got = [fields["result"], estimate_text(fields["estimate"]), fields["evaluations"],
           fields["limitation"], "Read as: " + fields["reading"]]
    expected = [lines[0], estimate and estimate.group(1), estimate and int(estimate.group(2)),
                lines[2] if len(lines) == 4 else None, lines[-1]]
    if got[1] == "INF or NAN" and expected[1] in ("INF", "NAN"):
        got[1] = expected[1]
    if got != expected:
        fail(f"{line[:60]!r}: {got}, --integrate gives {expected}")
    value = fields["value"]
    if not isinstance(value, float) or abs(value - float(lines[0])) > 0.51e-14 * max(1, abs(value)):
        fail(f"{line[:60]!r}: value {value!r} is not the result {lines[0]}")


def run_batch(lines, *options):
    run = subprocess.run([PROGRAM, "--batch", *options], input=b"\n".join(lines), capture_output=True)
    if run.stderr:
        fail(f"--batch {' '.join(options)}: standard error {run.stderr!r}")
    return run.returncode, run.stdout.split(b"\n")[:-1] if run.stdout.endswith(b"\n") else [b"(no line end)"]


def check_json_line(line, output):
    try:
        fields = json.loads(output.decode("utf-8"))  # strict: ill-formed UTF-8 is an error too
    except ValueError as error:
        fail(f"{line[:60]!r}: not JSON ({error}): {output[:200]!r}")
        return None
    if list(fields) != COLUMNS:
        fail(f"{line[:60]!r}: fields {list(fields)}")
        return None
    if re.search(rb"[\x00-\x1f\x7f]", output):
        fail(f"{line[:60]!r}: a raw control character in {output[:200]!r}")
    return fields


def check_tab_line(line, output, fields):
    """The tab line holds the JSON line's fields: a control character as ^X, empty for null."""
    columns = output.decode("utf-8", "replace").split("\t")
    if len(columns) != len(COLUMNS) or re.search(rb"[\x00-\x08\x0a-\x1f\x7f]", output):
        fail(f"{line[:60]!r}: tab line {output[:200]!r}")
        return
    for name, column in zip(COLUMNS, columns):
        value = fields[name]
        if value is None:
            same = column == ""
        elif isinstance(value, str):
            same = column == printable(value)
        else:
            same = re.fullmatch(r"-?[0-9.e+-]+", column) is not None and float(column) == value
        if not same:
            fail(f"{line[:60]!r}: tab column {name} {column!r}, JSON has {value!r}")


def main():
    lines = [line for line, _ in CASES]
    json_status, json_lines = run_batch(lines, "--json")
    tab_status, tab_lines = run_batch(lines)
    if len(json_lines) != len(lines) or len(tab_lines) != len(lines):
        fail(f"{len(lines)} lines in, {len(json_lines)} JSON and {len(tab_lines)} tab lines out")
        return
    worst = 0
    for (line, malformed), json_output, tab_output in zip(CASES, json_lines, tab_lines):
        fields = check_json_line(line, json_output)
        if fields is None:
            continue
        worst = max(worst, EXIT_STATUSES.get(fields["status"], 9))
        check_tab_line(line, tab_output, fields)
        if malformed is not None:
            if fields["status"] != "malformed" or fields["message"] != malformed or \
                    any(fields[name] is not None for name in COLUMNS[:5] + COLUMNS[6:10]):
                fail(f"{line[:60]!r}: {fields}")
            continue
        texts = line.rstrip(b"\r").split(b"\t")
        for name, text in zip(COLUMNS[:3], texts):
            if fields[name] != text.decode("utf-8", "replace"):
                fail(f"{line[:60]!r}: {name} reads back as {fields[name]!r}")
        check_outcome(line, fields)
    if json_status != worst or tab_status != worst:
        fail(f"exit statuses {json_status} and {tab_status}, the worst line's is {worst}")


main()
for failure in failures:
    print("FAIL: --batch:", failure, file=sys.stderr)
sys.exit(1 if failures else 0)
