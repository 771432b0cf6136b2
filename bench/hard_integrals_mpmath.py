#!/usr/bin/env python3
"""mpmath.quad on the quadrature's hard integrals (tests/quadrature/robust_cases.py): at the
precision of a double (mp.dps = 15), over the interval as given, with no points to split at, as a
user would call it. Prints, per integral, the evaluations, the time and the error against the
40-digit reference; mpmath does not flag a result, so every value it returns counts as shown. A
call that takes more than 10 s is stopped (mpmath's numbers have no overflow: exp(exp(x)) far out
takes ever longer).

Run from anywhere: python3 bench/hard_integrals_mpmath.py
"""
import math
import os
import re
import signal
import sys
import time

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "tests", "quadrature"))
import robust_cases  # noqa: E402
from mpmath import mp, mpf  # noqa: E402

# The program's formula language, as mpmath spells it.
NAMES = {"ln": "log", "sgn": "sign", "Pi": "pi", "abs": "fabs"}
TIME_LIMIT = 10


class TooLong(Exception):
    pass


def stop(signum, frame):
    raise TooLong()


def python_formula(text):
    text = text.replace("^", "**")
    return re.sub(r"[A-Za-z_]+", lambda m: NAMES.get(m.group(0), m.group(0)), text)


def main():
    print("%-24s %-34s %8s %10s %10s" % ("kind", "integral", "calls", "time", "error"))
    for case in robust_cases.CASES:
        mp.dps = 40
        reference = robust_cases.reference(case)
        mp.dps = 15
        a, b = robust_cases.limit(case["lower"]), robust_cases.limit(case["upper"])
        body = eval("lambda x: " + python_formula(case["formula"]), {k: getattr(mp, k) for k in dir(mp)})
        calls = [0]

        def f(x):
            calls[0] += 1
            return body(x)

        start = time.perf_counter()
        signal.signal(signal.SIGALRM, stop)
        signal.alarm(TIME_LIMIT)
        try:
            value = mp.quad(f, [mpf(a), mpf(b)])
            error = abs(float(value) - float(reference)) if reference != "NAN" else float("nan")
            shown = "%.1e" % error
        except TooLong:
            shown = "stopped"
        except Exception as exc:  # mpmath raises on values it cannot take (a complex sqrt, say)
            shown = type(exc).__name__
        signal.alarm(0)
        seconds = time.perf_counter() - start
        integral = "%s on [%s, %s]" % (case["formula"], case["lower"], case["upper"])
        print("%-24s %-34s %8d %8.0f us %10s" % (case["kind_of"], integral, calls[0], seconds * 1e6, shown))


main()
