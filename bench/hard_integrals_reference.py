#!/usr/bin/env python3
"""Prints hard_integrals.inc: the hard integrals of the benchmark, by kind, each as the user types
it (limits and integrand in the program's language), as a C++ lambda for the peers, and with its
value from mpmath at 40 digits over the exact doubles of its limits.

Run from anywhere: python3 bench/hard_integrals_reference.py > bench/hard_integrals.inc
"""
import math
import sys

from mpmath import mp, mpf, quad, quadosc, sqrt, sin, cos, tan, exp, log, atan, erf, sech, cosh, sign, pi, e, inf

mp.dps = 40

# The program's functions, for its formulas read as Python with mpmath's numbers. A decimal in a
# formula is a Python float there, the same double the program compiles, and mpmath takes it
# exactly.
FORMULA_NAMES = {"sin": sin, "cos": cos, "tan": tan, "sqrt": sqrt, "abs": abs, "exp": exp, "ln": log,
                 "sgn": sign, "sech": sech, "cosh": cosh, "Pi": pi, "e": e}


def integrand(formula):
    """The program's formula as a Python function of x on mpmath's numbers."""
    return eval("lambda x: " + formula.replace("^", "**"), dict(FORMULA_NAMES))


def limit(text):
    """The double the program computes for a limit's text."""
    return {"inf": math.inf, "-inf": -math.inf}.get(text) or float(eval(text, {"sqrt": math.sqrt, "Pi": math.pi}))


# {kind, lower, upper, integrand, the same in C++, the reference}. The reference is mpmath's, in
# terms of f (the integrand), a and b (the limits' doubles), and of the formula's decimals as
# doubles; None where no integral exists.
CASES = [
    ("smooth",                     "0",    "1",          "x^2",                     "x * x",                                   "1/mpf(3)"),
    ("smooth",                     "0",    "1",          "exp(x)",                  "exp(x)",                                  "e - 1"),
    ("smooth",                     "-1",   "2",          "1/(1+x^2)",               "1 / (1 + x * x)",                         "atan(2) + atan(1)"),
    ("smooth",                     "0",    "Pi",         "sin(x)",                  "sin(x)",                                  "1 - cos(b)"),
    ("smooth",                     "1",    "2",          "ln(x)",                   "log(x)",                                  "2*log(2) - 1"),
    ("smooth",                     "0",    "inf",        "exp(-x)",                 "exp(-x)",                                 "mpf(1)"),
    ("smooth",                     "-inf", "inf",        "exp(-(x^2))",             "exp(-(x * x))",                           "sqrt(pi)"),
    ("smooth",                     "0",    "inf",        "1/(1+x^2)",               "1 / (1 + x * x)",                         "pi/2"),
    ("smooth",                     "1",    "inf",        "1/x^2",                   "1 / (x * x)",                             "mpf(1)"),
    ("smooth",                     "0",    "inf",        "x^3*exp(-x)",             "x * x * x * exp(-x)",                     "mpf(6)"),
    ("singular at lower 0",        "0",    "1",          "1/sqrt(x)",               "1 / sqrt(x)",                             "mpf(2)"),
    ("singular at lower 0",        "0",    "1",          "1/x^0.999",               "1 / pow(x, 0.999)",                       "1/(1 - mpf(0.999))"),
    ("singular at lower 0",        "0",    "1",          "ln(x)",                   "log(x)",                                  "mpf(-1)"),
    ("singular at lower 0",        "0",    "1",          "ln(x)^2",                 "log(x) * log(x)",                         "mpf(2)"),
    ("singular at lower 0",        "0",    "1",          "sqrt(x)*ln(x)",           "sqrt(x) * log(x)",                        "-mpf(4)/9"),
    ("singular at lower 0",        "0",    "inf",        "exp(-x)/sqrt(x)",         "exp(-x) / sqrt(x)",                       "sqrt(pi)"),
    ("singular at another limit",  "0",    "3",          "1/sqrt(3-x)",             "1 / sqrt(3 - x)",                         "2*sqrt(3)"),
    ("singular at another limit",  "1",    "2",          "ln(2-x)",                 "log(2 - x)",                              "mpf(-1)"),
    ("singular at another limit",  "2",    "3",          "1/sqrt(x-2)",             "1 / sqrt(x - 2)",                         "mpf(2)"),
    ("singular at another limit",  "1",    "4",          "1/sqrt((x-1)*(4-x))",     "1 / sqrt((x - 1) * (4 - x))",             "pi"),
    ("singular at another limit",  "0",    "sqrt(5)",    "1/sqrt(5-x^2)",           "1 / sqrt(5 - x * x)",                     "pi/2"),
    ("singular at another limit",  "-1",   "0",          "1/sqrt(-x)",              "1 / sqrt(-x)",                            "mpf(2)"),
    ("singular at another limit",  "0",    "1",          "ln(x)*ln(1-x)",           "log(x) * log(1 - x)",                     "2 - pi**2/6"),
    ("singular at another limit",  "0",    "1",          "1/sqrt(1-x^2)",           "1 / sqrt(1 - x * x)",                     "pi/2"),
    ("singular just beyond",       "0",    "1.57079632", "sqrt(tan(x))",            "sqrt(tan(x))",                            "quad(f, [a, 1, 1.5, 1.57, 1.5707, 1.570796, 1.5707963, b])"),
    ("singular just beyond",       "0",    "1",          "1/sqrt(1.00000000001-x)", "1 / sqrt(1.00000000001 - x)",             "2*(sqrt(mpf(1.00000000001)) - sqrt(mpf(1.00000000001) - 1))"),
    ("singular just beyond",       "0",    "1",          "1/sqrt(x+1e-12)",         "1 / sqrt(x + 1e-12)",                     "2*(sqrt(1 + mpf(1e-12)) - sqrt(mpf(1e-12)))"),
    ("singular inside",            "0",    "1",          "ln(abs(x-0.5))",          "log(fabs(x - 0.5))",                      "-1 - log(2)"),
    ("singular inside",            "0",    "2",          "1/sqrt(abs(x-1))",        "1 / sqrt(fabs(x - 1))",                   "mpf(4)"),
    ("singular inside",            "-1",   "1",          "1/sqrt(abs(x))",          "1 / sqrt(fabs(x))",                       "mpf(4)"),
    ("singular inside",            "0",    "3",          "ln(abs(x-1))",            "log(fabs(x - 1))",                        "2*log(2) - 3"),
    ("jump, kink or peak",         "0",    "2",          "sgn(x-0.7)",              "Sign(x - 0.7)",                           "2 - 2*mpf(0.7)"),
    ("jump, kink or peak",         "0",    "2",          "abs(sin(3*x))",           "fabs(sin(3 * x))",                        "quad(f, [a, pi/3, 2*pi/3, b])"),
    ("jump, kink or peak",         "0",    "1",          "1/(1e-6+(x-0.4)^2)",      "1 / (1e-6 + (x - 0.4) * (x - 0.4))",      "(atan((1 - mpf(0.4))/sqrt(mpf(1e-6))) + atan(mpf(0.4)/sqrt(mpf(1e-6))))/sqrt(mpf(1e-6))"),
    ("jump, kink or peak",         "0",    "1",          "abs(x-0.3)",              "fabs(x - 0.3)",                           "(mpf(0.3)**2 + (1 - mpf(0.3))**2)/2"),
    ("jump, kink or peak",         "0",    "3",          "(sgn(x-1)+1)/2*x",        "(Sign(x - 1) + 1) / 2 * x",               "mpf(4)"),
    ("jump, kink or peak",         "-1",   "1",          "exp(-10000*x^2)",         "exp(-10000 * x * x)",                     "sqrt(pi)/100*erf(100)"),
    ("far feature",                "0",    "inf",        "exp(-((x-100)^2))",       "exp(-((x - 100) * (x - 100)))",           "sqrt(pi)/2*(1 + erf(100))"),
    ("far feature",                "-100", "inf",        "exp(-(x^2))",             "exp(-(x * x))",                           "sqrt(pi)/2*(1 + erf(100))"),
    ("far feature",                "0",    "1e6",        "exp(-((x-1000)^2))",      "exp(-((x - 1000) * (x - 1000)))",         "sqrt(pi)/2*(erf(1000) + erf(b - 1000))"),
    ("far feature",                "0",    "inf",        "exp(-x)*(sgn(x-1)+1)/2",  "exp(-x) * (Sign(x - 1) + 1) / 2",         "exp(-1)"),
    ("far feature",                "-inf", "inf",        "exp(-0.04*abs(x-2.4))",   "exp(-0.04 * fabs(x - 2.4))",              "2/mpf(0.04)"),
    ("far feature",                "0",    "inf",        "exp(-abs(x-5))",          "exp(-fabs(x - 5))",                       "2 - exp(-5)"),
    ("oscillating tail",           "0",    "inf",        "sin(2*x)/x",              "sin(2 * x) / x",                          "pi/2"),
    ("oscillating tail",           "0",    "inf",        "sin(x)/sqrt(x)",          "sin(x) / sqrt(x)",                        "sqrt(pi/2)"),
    ("oscillating tail",           "0",    "inf",        "cos(x)/(1+x^2)",          "cos(x) / (1 + x * x)",                    "pi/(2*e)"),
    ("oscillating tail",           "1",    "inf",        "sin(x)/x^2",              "sin(x) / (x * x)",                        "quadosc(f, [a, inf], omega=1)"),
    ("overflow far out",           "0",    "inf",        "sech(x)",                 "1 / cosh(x)",                             "pi/2"),
    ("overflow far out",           "0",    "inf",        "1/cosh(x)^2",             "1 / (cosh(x) * cosh(x))",                 "mpf(1)"),
    ("overflow far out",           "0",    "inf",        "x/(exp(x)-1)",            "x / (exp(x) - 1)",                        "pi**2/6"),
    ("overflow far out",           "0",    "inf",        "exp(x-exp(x))",           "exp(x - exp(x))",                         "exp(-1)"),
    ("divergent",                  "0",    "1",          "1/x",                     "1 / x",                                   None),
    ("divergent",                  "0",    "1",          "1/x^2",                   "1 / (x * x)",                             None),
    ("divergent",                  "0",    "2",          "1/(x-1)",                 "1 / (x - 1)",                             None),
    ("no integral",                "0",    "1",          "sqrt(x-2)",               "sqrt(x - 2)",                             None),
    ("no integral",                "0",    "1",          "1/(x-x)",                 "1 / (x - x)",                             None),
]


def reference(case):
    kind, lower, upper, formula, native, value = case
    if value is None:
        return "NoIntegral"
    names = {"mpf": mpf, "quad": quad, "quadosc": quadosc, "sqrt": sqrt, "sin": sin, "cos": cos, "exp": exp,
             "log": log, "atan": atan, "erf": erf, "pi": pi, "e": e, "inf": inf,
             "f": integrand(formula), "a": mpf(limit(lower)), "b": mpf(limit(upper))}
    return repr(float(eval(value, names)))


def double_literal(value):
    return {math.inf: "Infinity", -math.inf: "-Infinity"}.get(value) or repr(value)


def main():
    print("// Generated by hard_integrals_reference.py: do not edit.")
    print("// {kind, lower limit, upper limit, integrand (as typed), the limits' doubles, the integrand in C++,")
    print("//  mpmath's value at 40 digits rounded to a double}")
    print("const HardIntegral hard_integrals[] = {")
    for case in CASES:
        kind, lower, upper, formula, native, _ = case
        a, b = limit(lower), limit(upper)
        print('    {%-28s %-7s %-13s %-26s %-10s %-19s %-63s %s},' % (
            '"%s",' % kind, '"%s",' % lower, '"%s",' % upper, '"%s",' % formula, double_literal(a) + ",",
            double_literal(b) + ",", "[](double x) { return %s; }," % native, reference(case)))
        sys.stdout.flush()
    print("};")


if __name__ == "__main__":
    main()
