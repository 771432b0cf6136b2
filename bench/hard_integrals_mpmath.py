#!/usr/bin/env python3
"""Times mpmath.quad on the benchmark's hard integrals as a user of it would call it: at its
default precision (15 digits), on the integrand as a Python lambda over the limits' doubles,
with no points of the interval given. Each integral is timed in REPETITIONS repetitions of
enough calls for 50 ms, unless its first call takes longer than LONGEST_SECONDS; its error is
against the reference at 40 digits.

Prints one line per integral, its fields separated by tabs: lower, upper, integrand (the texts),
the median, least and greatest seconds per call, and the error (or what happened instead), for
hard_integrals_bench (HARD_INTEGRALS_MPMATH names the file). With --table tests, the integrals are
the tests' (tests/quadrature/hard_integrals.py), for HARD_INTEGRALS_TABLE=tests.

    python3 bench/hard_integrals_mpmath.py > mpmath.tsv
"""
import os
import signal
import sys
import timeit

from mpmath import mp, mpc, mpf, quad

import hard_integrals_reference

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "tests", "quadrature"))
import hard_integrals  # noqa: E402 (the tests' table, found beside this one's)

REPETITIONS = 7  # as every contender of the benchmark programs
LEAST_SECONDS = 0.05  # per repetition
LONGEST_SECONDS = 10  # for one call: mpmath's exponents have no bound, and exp(exp(x)) far out is slow


class TookTooLong(Exception):
    pass


def raise_took_too_long(signal_number, frame):
    raise TookTooLong()


def outcome_text(call, value_due):
    """mpmath's error against value_due ("NoIntegral": the value it gives instead), or what it
    raised, or that it gave nothing within LONGEST_SECONDS; and whether it returned a value."""
    signal.signal(signal.SIGALRM, raise_took_too_long)
    signal.setitimer(signal.ITIMER_REAL, LONGEST_SECONDS)
    try:
        value = call()
    except TookTooLong:
        return "no value in %g s" % LONGEST_SECONDS, False
    except Exception as error:  # whatever mpmath or the integrand raises is its outcome
        return "throws %s" % type(error).__name__, False
    finally:
        signal.setitimer(signal.ITIMER_REAL, 0)
    if isinstance(value, mpc):
        return "—, gives a complex value", True
    if value_due == "NoIntegral":
        return "—, gives %.2g" % abs(value), True
    return "%.1e" % abs(value - mpf(float(value_due))), True


def seconds_per_call(call):
    timer = timeit.Timer(call)
    calls = max(1, int(LEAST_SECONDS / timer.timeit(number=1)))
    samples = sorted(t / calls for t in timer.repeat(repeat=REPETITIONS, number=calls))
    return samples[len(samples) // 2], samples[0], samples[-1]


def benchmark_rows():
    """(lower, upper, formula, value due) of the benchmark's table, the value at 40 digits."""
    for case in hard_integrals_reference.CASES:
        kind, lower, upper, formula, native, _ = case
        yield lower, upper, formula, hard_integrals_reference.reference(case)


def tests_rows():
    """The same of the tests' table."""
    for case in hard_integrals.CASES:
        value = hard_integrals.reference(case)
        yield case["lower"], case["upper"], case["formula"], "NoIntegral" if value is None else repr(float(value))


def main():
    tests = sys.argv[1:] == ["--table", "tests"]
    table = hard_integrals if tests else hard_integrals_reference
    rows = list(tests_rows() if tests else benchmark_rows())  # at 40 digits
    mp.dps = 15
    for lower, upper, formula, value_due in rows:
        f, interval = table.integrand(formula), [mpf(table.limit(lower)), mpf(table.limit(upper))]
        call = lambda: quad(f, interval)
        error, returns = outcome_text(call, value_due)
        median, least, greatest = seconds_per_call(call) if returns else (0, 0, 0)
        print("\t".join([lower, upper, formula, repr(median), repr(least), repr(greatest), error]), flush=True)


if __name__ == "__main__":
    main()
