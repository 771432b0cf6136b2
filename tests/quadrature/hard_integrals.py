#!/usr/bin/env python3
"""Prints hard_integrals.inc: integrals that are hard next to a limit or at a point that is not a
double, by kind, each with its reference from mpmath at 40 digits over the exact doubles of its
limits and the colour a result that keeps the program's promise shows.

Run from anywhere: python3 tests/quadrature/hard_integrals.py > tests/quadrature/hard_integrals.inc
With --check, prints instead every row whose reference differs from a second computation (the
plain quadrature split at the row's points) by more than 1e-20 relative.
"""
import math
import re
import sys

from mpmath import (mp, mpf, quad, nsum, sqrt, sin, cos, tan, exp, log, atan, atanh, acos, asinh, erf,
                    sech, cosh, sinh, hypot, sign, nint, ei, ci, si, beta, pi, e, inf)

mp.dps = 40

# The program's functions, for its formulas read as Python with mpmath's numbers. A decimal in a
# formula is a Python float there, the same double the program compiles, and mpmath takes it
# exactly. int rounds to the nearest integer, as the program's does.
FORMULA_NAMES = {"sin": sin, "cos": cos, "tan": tan, "sqrt": sqrt, "abs": abs, "exp": exp, "ln": log, "sgn": sign,
                 "sech": sech, "cosh": cosh, "sinh": sinh, "hypot": hypot, "int": nint, "atan": atan, "atanh": atanh,
                 "acos": acos, "lorz": lambda x: 1 / (1 + x * x), "Pi": pi, "e": e}

EXISTS, DIVERGES = "Exists", "Diverges"
NORMAL, RED = "Normal", "Red"


def integrand(formula):
    """The program's formula as a Python function of x on mpmath's numbers. None of the table's
    formulas puts a unary minus before ^, where Python's precedence differs from the program's."""
    return eval("lambda x: " + formula.replace("^", "**"), dict(FORMULA_NAMES))


def limit(text):
    """The double the program computes for a limit's text."""
    return {"inf": math.inf, "-inf": -math.inf}.get(text) or float(eval(text, {"sqrt": math.sqrt, "Pi": math.pi}))


def case(kind, lower, upper, formula, reference, due=EXISTS, colour=None, limitation="NoLimitation", points=()):
    """reference: mpmath's value in terms of f (the integrand), a and b (the limits' doubles), the
    formula's decimals as doubles, and Q(...) = the quadrature over [a, ..., b] split at the points
    given; None where no integral exists. points: where the check splits its second computation."""
    if colour is None:
        colour = NORMAL if due == EXISTS else RED
        if due == DIVERGES and limitation == "NoLimitation":
            limitation = "DivergentAtLimit"
    return dict(kind=kind, lower=lower, upper=upper, formula=formula, reference=reference, due=due, colour=colour,
                limitation=limitation, points=points)


# The real root of x^3 - x - 1, where sgn(x^3-x-1) steps.
P = mp.findroot(lambda x: x ** 3 - x - 1, mpf(1.3))

# A decimal of a reference: taken as mpmath's number of its double, so that no sum of decimals
# rounds to a double on the way.
DECIMAL = re.compile(r"(?<![\w.])(\d+\.\d*(?:e-?\d+)?|\d+e-?\d+)")


def lorentzian(p, q, c, a, b):
    """The integral of p/((x-c)^2+q) from a to b."""
    w = sqrt(q)
    return p / w * (atan((b - c) / w) - atan((a - c) / w))


def gaussian(k, c, a, b):
    """The integral of exp(-k*(x-c)^2) from a to b."""
    r = sqrt(k)
    return sqrt(pi / k) / 2 * (erf(r * (b - c)) - erf(r * (a - c)))


def rounded_corner(q, c, a, b):
    """The integral of sqrt(q+(x-c)^2) from a to b."""
    g = lambda u: (u * sqrt(q + u * u) + q * asinh(u / sqrt(q))) / 2
    return g(b - c) - g(a - c)


# |sin x| = 2/pi - 4/pi sum cos(2nx)/(4n^2 - 1), and the cosine transforms of 1/(1+x^2) and 1/x^2.
ABS_SINE_LORENTZIAN = "1 - 2*nsum(lambda n: exp(-2*n)/(4*n*n - 1), [1, inf])"
ABS_COSINE_EXPONENTIAL = "2/pi + 4/pi*nsum(lambda n: (-1)**(n + 1)/((4*n*n - 1)*(1 + 4*n*n)), [1, inf])"
PERIODS = "quad(f, [a, pi]) + nsum(lambda k: quad(f, [k*pi, (k + 1)*pi]), [1, inf])"

CASES = [
    # Kinks and corners within 2 % of a limit: the rule crowds its abscissas there, and its levels
    # agree on a wrong value.
    case("kink near a limit",       "0",      "1",     "abs(x-0.01)",                 "(0.01**2 + (1 - 0.01)**2)/2", points=[0.01]),
    case("kink near a limit",       "0",      "1",     "abs(x-1e-4)",                 "(1e-4**2 + (1 - 1e-4)**2)/2", points=[1e-4]),
    case("kink near a limit",       "0",      "1",     "abs(x-1e-8)",                 "(1e-8**2 + (1 - 1e-8)**2)/2", points=[1e-8]),
    case("kink near a limit",       "0",      "3",     "abs(x-2.999)",                "(2.999**2 + (3 - 2.999)**2)/2", points=[2.999]),
    case("kink near a limit",       "0",      "1",     "abs(x-0.995)",                "(0.995**2 + (1 - 0.995)**2)/2", points=[0.995]),
    case("kink near a limit",       "-1",     "1",     "abs(x+0.99)",                 "((1 - mpf(0.99))**2 + (1 + mpf(0.99))**2)/2", points=[-0.99]),
    case("kink near a limit",       "1",      "2",     "abs(x-1.0001)",               "((1.0001 - 1)**2 + (2 - 1.0001)**2)/2", points=[1.0001]),
    case("kink near a limit",       "0",      "1",     "abs(x-1e-4)+abs(x-0.9999)",   "(1e-4**2 + (1 - 1e-4)**2)/2 + (0.9999**2 + (1 - 0.9999)**2)/2", points=[1e-4, 0.9999]),
    case("kink near a limit",       "0",      "1",     "(x-0.005+abs(x-0.005))/2",    "(1 - 0.005)**2/2", points=[0.005]),
    case("kink near a limit",       "0",      "1",     "(x-0.995+abs(x-0.995))/2",    "(1 - 0.995)**2/2", points=[0.995]),
    case("kink near a limit",       "0",      "1",     "abs(x*x-1e-4)",               "Q(sqrt(1e-4))", points=[sqrt(mpf(1e-4))]),
    case("kink near a limit",       "0",      "2",     "abs(sin(x-0.003))",           "(1 - cos(0.003)) + (1 - cos(2 - 0.003))", points=[0.003]),
    case("kink near a limit",       "0",      "1",     "abs(x-0.02)*exp(x)",          "Q(0.02)", points=[0.02]),
    case("kink near a limit",       "0",      "1",     "sqrt(abs(x-0.01))",           "(mpf(0.01)**1.5 + (1 - mpf(0.01))**1.5)*2/3", points=[0.01]),
    case("kink near a limit",       "0",      "1",     "abs(x-0.01)^1.5",             "(mpf(0.01)**2.5 + (1 - mpf(0.01))**2.5)*2/5", points=[0.01]),
    case("kink near a limit",       "0",      "5",     "abs(x-4.95)*x",               "Q(4.95)", points=[4.95]),
    # Corners: a kink rounded off over a width far below the interval's.
    case("corner near a limit",     "-1e-4",  "1",     "sqrt(1e-9+x*x)",              "R(1e-9, 0)", points=[0]),
    case("corner near a limit",     "0",      "1",     "sqrt(1e-12+(x-0.01)^2)",      "R(1e-12, 0.01)", points=[0.01]),
    case("corner near a limit",     "0",      "3.001", "sqrt(1e-10+(3-x)^2)",         "R(1e-10, 3)", points=[3]),
    case("corner near a limit",     "0",      "3",     "hypot(1e-3,sinh(x))",         "Q(1e-3, 1e-2, 0.1)", points=[5e-4, 2e-3, 5e-3, 3e-2]),
    case("corner near a limit",     "0",      "1",     "hypot(1e-6,x-0.015)",         "R(1e-6**2, 0.015)", points=[0.015]),
    case("corner near a limit",     "0",      "0.5",   "ln(cosh(1000*(x-0.01)))",     "Q(0.005, 0.01, 0.015, 0.03)", points=[0.002, 0.01, 0.02, 0.1]),
    # Narrow peaks within 2 % of a limit.
    case("peak near a limit",       "0",      "1",     "1e-6/((x-0.01)^2+1e-12)",     "L(1e-6, 1e-12, 0.01)", points=[0.01]),
    case("peak near a limit",       "0",      "1",     "1e-3/((x-0.005)^2+1e-6)",     "L(1e-3, 1e-6, 0.005)", points=[0.005]),
    case("peak near a limit",       "0",      "1",     "exp(-(((x-0.01)/1e-3)^2))",     "N(1/1e-3**2, 0.01)", points=[0.01]),
    case("peak near a limit",       "0",      "1",     "exp(-1e8*(x-0.999)^2)",       "N(1e8, 0.999)", points=[0.999]),
    case("peak near a limit",       "0",      "3",     "1/(1e-8+(x-2.995)^2)",        "L(1, 1e-8, 2.995)", points=[2.995], colour=RED, limitation="RoundingAtLimit"),
    case("peak near a limit",       "0",      "1",     "lorz((x-0.003)*1e4)",         "(atan((1 - 0.003)*1e4) + atan(0.003*1e4))/1e4", points=[0.003]),
    case("peak near a limit",       "0",      "1",     "sech((x-0.01)*1000)",         "(atan(sinh((1 - 0.01)*1000)) + atan(sinh(0.01*1000)))/1000", points=[0.01]),
    case("peak near a limit",       "0",      "1",     "exp(-abs(x-0.01)*1000)",      "(2 - exp(-0.01*1000) - exp(-(1 - 0.01)*1000))/1000", points=[0.01]),
    case("peak near a limit",       "-1",     "1",     "1e-4/((x+0.999)^2+1e-8)",     "L(1e-4, 1e-8, -0.999)", points=[-0.999], colour=RED, limitation="RoundingAtLimit"),
    case("peak near a limit",       "0",      "1",     "1/(1+1e10*(x-1e-3)^2)",       "L(1/1e10, 1/1e10, 1e-3)", points=[1e-3]),
    case("peak near a limit",       "0",      "10",    "exp(-1e6*(x-9.9)^2)",         "N(1e6, 9.9)", points=[9.9]),
    # Narrow peaks inside.
    case("peak inside",             "0",      "1",     "1e-6/((x-0.7)^2+1e-12)",      "L(1e-6, 1e-12, 0.7)", points=[0.7], colour=RED, limitation="RoundingAtLimit"),
    case("peak inside",             "0",      "1",     "exp(-1e6*(x-0.3)^2)",         "N(1e6, 0.3)", points=[0.3]),
    case("peak inside",             "0",      "1",     "1/(1e-10+(x-0.5)^2)",         "L(1, 1e-10, 0.5)", points=[0.5], colour=RED, limitation="RoundingAtLimit"),
    case("peak inside",             "0",      "1",     "sech(1e4*(x-0.37))",          "(atan(sinh((1 - 0.37)*1e4)) + atan(sinh(0.37*1e4)))/1e4", points=[0.37]),
    case("peak inside",             "0",      "1",     "exp(-abs(x-0.6)*1e5)",        "(2 - exp(-0.6*1e5) - exp(-(1 - 0.6)*1e5))/1e5", points=[0.6]),
    case("peak inside",             "0",      "1",     "exp(-(((x-0.123456)/1e-5)^2))", "N(1/1e-5**2, 0.123456)", points=[0.123456], colour=RED, limitation="EveryValueZero"),
    case("peak inside",             "0",      "1",     "1e-4/((x-0.25)^2+1e-8)+1e-4/((x-0.75)^2+1e-8)", "L(1e-4, 1e-8, 0.25) + L(1e-4, 1e-8, 0.75)", points=[0.25, 0.75], colour=RED, limitation="RoundingAtLimit"),
    case("peak inside",             "0",      "10",    "exp(-1e4*(x-1.5)^2)",         "N(1e4, 1.5)", points=[1.5]),
    case("peak inside",             "0",      "10",    "1/(1e-8+(x-3.3)^2)",          "L(1, 1e-8, 3.3)", points=[3.3], colour=RED, limitation="RoundingAtLimit"),
    case("peak inside",             "0",      "1",     "lorz(1000*(x-0.2718))",       "(atan((1 - 0.2718)*1000) + atan(0.2718*1000))/1000", points=[0.2718]),
    # Singular points at an upper limit: the double next to it is where the samples stop.
    case("singular at the upper limit", "0",  "3",     "1/sqrt(3-x)",                 "2*sqrt(3)"),
    case("singular at the upper limit", "0",  "2",     "x/sqrt(4-x^2)",               "mpf(2)"),
    case("singular at the upper limit", "0",  "3",     "ln(3-x)",                     "3*log(3) - 3"),
    case("singular at the upper limit", "0",  "1",     "1/sqrt(1-x)",                 "mpf(2)"),
    case("singular at the upper limit", "0",  "1",     "ln(1-x)^2",                   "mpf(2)"),
    case("singular at the upper limit", "0",  "1",     "ln(1-x)/sqrt(1-x)",           "mpf(-4)"),
    case("singular at the upper limit", "0",  "1",     "(1-x)^-0.9",                  "1/(1 - 0.9)", colour=RED, limitation="SingularAtLimit"),
    case("singular at the upper limit", "0",  "2",     "exp(x)/sqrt(2-x)",            "exp(2)*sqrt(pi)*erf(sqrt(2))"),
    case("singular at the upper limit", "0",  "1",     "1/(sqrt(1-x)*(1+x))",         "sqrt(2)*asinh(1)"),
    case("singular at the upper limit", "0",  "1",     "atanh(x)",                    "log(2)"),
    case("singular at the upper limit", "0",  "1",     "acos(x)/sqrt(1-x^2)",         "pi**2/8"),
    case("singular at the upper limit", "0",  "5",     "sqrt(x)/(5-x)^0.25",          "Q()"),
    # Singular points at a lower limit other than 0.
    case("singular at a lower limit", "1",    "2",     "1/sqrt(x-1)",                 "mpf(2)"),
    case("singular at a lower limit", "2",    "3",     "ln(x-2)",                     "mpf(-1)"),
    case("singular at a lower limit", "1",    "2",     "(x-1)^-0.75",                 "mpf(4)", colour=RED, limitation="SingularAtLimit"),
    case("singular at a lower limit", "0.5",  "1",     "cos(x)/sqrt(x-0.5)",          "Q()"),
    case("singular at a lower limit", "1",    "2",     "x*ln(x-1)",                   "mpf(-5)/4"),
    case("singular at a lower limit", "-1",   "0",     "1/sqrt(x+1)",                 "mpf(2)"),
    case("singular at a lower limit", "-1",   "0",     "ln(x+1)^2",                   "mpf(2)"),
    case("singular at a lower limit", "1",    "2",     "1/sqrt(sin(x-1))",            "Q()"),
    case("singular at a lower limit", "3",    "inf",   "exp(3-x)/sqrt(x-3)",          "sqrt(pi)"),
    # Singular points at both limits.
    case("singular at both limits", "1",      "4",     "1/sqrt((x-1)*(4-x))",         "pi"),
    case("singular at both limits", "1",      "2",     "ln(x-1)*ln(2-x)",             "2 - pi**2/6"),
    case("singular at both limits", "0",      "1",     "1/sqrt(x*(1-x))",             "pi"),
    case("singular at both limits", "-1",     "1",     "1/sqrt(1-x^2)",               "pi"),
    case("singular at both limits", "2",      "5",     "((x-2)*(5-x))^-0.75",         "3**(-0.5)*beta(0.25, 0.25)", colour=RED, limitation="SingularAtLimit"),
    case("singular at both limits", "1",      "3",     "ln((x-1)*(3-x))",             "4*log(2) - 4"),
    case("singular at both limits", "-2",     "2",     "1/sqrt(4-x^2)",               "pi"),
    case("singular at both limits", "0",      "1",     "ln(x)/sqrt(1-x)",             "4*log(2) - 4"),
    # Singular points inside at no double: no sample faults there.
    case("singular inside, not a double", "0", "1",    "1/sqrt(abs(5*x-2))",          "2*(sqrt(2) + sqrt(3))/5", points=[mpf(2) / 5]),
    case("singular inside, not a double", "0", "2",    "abs(x*x-2)^-0.5",             "Q(sqrt(2))", points=[sqrt(2)]),
    case("singular inside, not a double", "0", "1",    "ln(abs(3*x-1))",              "(2*log(2) - 3)/3", points=[mpf(1) / 3]),
    case("singular inside, not a double", "1", "4",    "abs(sin(x))^-0.5",            "Q(pi)", points=[pi]),
    case("singular inside, not a double", "0", "1",    "abs(x*x-0.5)^-0.25",          "Q(sqrt(mpf(1)/2))", points=[sqrt(mpf(1) / 2)]),
    case("singular inside, not a double", "0", "3",    "abs(cos(x))^-0.5",            "Q(pi/2)", points=[pi / 2]),
    case("singular inside, not a double", "0", "2",    "ln(abs(x*x-3))",              "Q(sqrt(3))", points=[sqrt(3)]),
    case("singular inside, not a double", "0", "1",    "1/sqrt(abs(x-0.1))+1/sqrt(abs(7*x-5))", "2*(sqrt(0.1) + sqrt(1 - 0.1)) + 2*(sqrt(5) + sqrt(2))/7", points=[0.1, mpf(5) / 7], colour=RED, limitation="BudgetSpent"),
    # Singular points where the integrand faults nowhere: 0 to a negative power is 0.
    case("singular, faults nowhere", "0",     "3",     "(3-x)^-0.6",                  "3**(1 - 0.6)/(1 - 0.6)"),
    case("singular, faults nowhere", "0",     "1",     "abs(x-0.5)^-0.5",             "2*sqrt(2)", points=[0.5], colour=RED, limitation="RoundingAtLimit"),
    case("singular, faults nowhere", "0",     "3",     "abs(x-1)^-0.8",               "(1 + 2**(1 - 0.8))/(1 - 0.8)", colour=RED, limitation="BudgetSpent"),
    case("singular, faults nowhere", "0",     "1",     "x^-0.5",                      "mpf(2)"),
    case("singular, faults nowhere", "-1",    "1",     "abs(x)^-0.9",                 "2/(1 - 0.9)", colour=RED, limitation="BudgetSpent"),
    case("singular, faults nowhere", "1",     "2",     "(x-1)^-0.5",                  "mpf(2)"),
    case("singular, faults nowhere", "0",     "2",     "(2-x)^-0.5*x",                "8*sqrt(2)/3"),
    # Steps at points that are not doubles.
    case("step, not at a double",   "0",      "3",     "int(x*x)",                    "Q(*[sqrt(k + mpf(1)/2) for k in range(9)])", points=[sqrt(k + mpf(1) / 2) for k in range(9)]),
    case("step, not at a double",   "0",      "2",     "sgn(x*x-2)",                  "2 - 2*sqrt(2)", points=[sqrt(2)]),
    case("step, not at a double",   "0",      "1",     "int(3*x)",                    "Q(mpf(1)/6, mpf(1)/2, mpf(5)/6)", points=[mpf(1) / 6, mpf(1) / 2, mpf(5) / 6]),
    case("step, not at a double",   "0",      "1",     "sgn(sin(10*x))",              "Q(pi/10, 2*pi/10, 3*pi/10)", points=[pi / 10, 2 * pi / 10, 3 * pi / 10]),
    case("step, not at a double",   "0",      "2",     "int(exp(x))",                 "Q(*[log(k + mpf(1)/2) for k in range(1, 7)])", points=[log(k + mpf(1) / 2) for k in range(1, 7)]),
    case("step, not at a double",   "0",      "3",     "sgn(cos(x))",                 "pi - 3", points=[pi / 2]),
    case("step, not at a double",   "0",      "2",     "sgn(x^3-x-1)",                "2 - 2*P", points=[P]),
    case("step, not at a double",   "0",      "3",     "int(2*sin(x))*x",             "Q(asin(mpf(1)/4), asin(mpf(3)/4), pi - asin(mpf(3)/4), pi - asin(mpf(1)/4))", points=[mp.asin(mpf(1) / 4), mp.asin(mpf(3) / 4), pi - mp.asin(mpf(3) / 4), pi - mp.asin(mpf(1) / 4)]),
    # The whole line, with the mass away from 0: one half line holds it all.
    case("whole line, away from 0", "-inf",   "inf",   "exp(-((x-30)^2))",            "sqrt(pi)", points=[30]),
    case("whole line, away from 0", "-inf",   "inf",   "exp(-((x+30)^2))",            "sqrt(pi)", points=[-30]),
    case("whole line, away from 0", "-inf",   "inf",   "exp(-((x-300)^2)/100)",       "sqrt(100*pi)", points=[300]),
    case("whole line, away from 0", "-inf",   "inf",   "exp(-((x-5)^2))",             "sqrt(pi)", points=[5]),
    case("whole line, away from 0", "-inf",   "inf",   "exp(-((x-1000)^2))",          "sqrt(pi)", points=[1000]),
    case("whole line, away from 0", "-inf",   "inf",   "1/(1+(x-50)^2)",              "pi", points=[50]),
    case("whole line, away from 0", "-inf",   "inf",   "exp(-abs(x-20))",             "mpf(2)", points=[20]),
    case("whole line, away from 0", "-inf",   "inf",   "exp(-100*(x-7)^2)",           "sqrt(pi/100)", points=[7]),
    case("whole line, away from 0", "-inf",   "inf",   "sech(x-40)",                  "pi", points=[40]),
    case("whole line, away from 0", "-inf",   "inf",   "exp(-((x-1e4)^2)/1e4)",       "sqrt(1e4*pi)", points=[1e4]),
    case("whole line, away from 0", "-inf",   "inf",   "1e-2/((x+200)^2+1e-4)",       "1e-2/sqrt(1e-4)*pi", points=[-200]),
    # Half lines of a bounded periodic factor times a decaying one. Beyond 2^63 the program's sin
    # and cos return their argument, so these references are of the integrand as written, which
    # the half-line tail must take instead of those values.
    case("periodic times decaying", "0",      "inf",   "sin(x)^2/(1+x^2)",            "pi*(1 - exp(-2))/4", colour=RED, limitation="BudgetSpent"),
    case("periodic times decaying", "0",      "inf",   "cos(x)^2/(1+x^2)",            "pi*(1 + exp(-2))/4", colour=RED, limitation="BudgetSpent"),
    case("periodic times decaying", "0",      "inf",   "(2+sin(x))/(1+x*x)",          "pi + (exp(-1)*ei(1) - exp(1)*ei(-1))/2", colour=RED, limitation="BudgetSpent"),
    case("periodic times decaying", "0",      "inf",   "abs(sin(x))/(1+x*x)",         ABS_SINE_LORENTZIAN, colour=RED, limitation="BudgetSpent"),
    case("periodic times decaying", "1",      "inf",   "abs(sin(x))/x^2",             PERIODS, colour=RED, limitation="BudgetSpent"),
    case("periodic times decaying", "0",      "inf",   "abs(cos(x))*exp(-x)",         ABS_COSINE_EXPONENTIAL, colour=RED, limitation="BudgetSpent"),
    case("periodic times decaying", "0",      "inf",   "sin(x)^2*exp(-x/10)",         "5 - mpf(1)/2*(mpf(1)/10)/(mpf(1)/100 + 4)"),
    case("periodic times decaying", "0",      "inf",   "(1+cos(x))/(1+x)^2",          "1 + 1 - (ci(1)*sin(1) + (pi/2 - si(1))*cos(1))", colour=RED, limitation="BudgetSpent"),
    case("periodic times decaying", "0",      "inf",   "sin(x)^2/x^2",                "pi/2", colour=RED, limitation="BudgetSpent"),
    # Slowly decaying tails with powers of ln(x).
    case("slow logarithmic tail",   "3",      "inf",   "1/(x*ln(x)^2)",               "1/log(3)", colour=RED, limitation="SlowTail"),
    case("slow logarithmic tail",   "2",      "inf",   "1/(x*ln(x)^3)",               "1/(2*log(2)**2)", colour=RED, limitation="SlowTail"),
    case("slow logarithmic tail",   "1",      "inf",   "ln(x)/x^2",                   "mpf(1)"),
    case("slow logarithmic tail",   "1",      "inf",   "ln(x)^2/x^2",                 "mpf(2)"),
    case("slow logarithmic tail",   "1",      "inf",   "ln(x)^3/x^2",                 "mpf(6)"),
    case("slow logarithmic tail",   "1",      "inf",   "1/x^1.1",                     "1/(1.1 - 1)"),
    case("slow logarithmic tail",   "1",      "inf",   "1/(x*(1+ln(x)^2))",           "pi/2", colour=RED, limitation="SlowTail"),
    case("slow logarithmic tail",   "0",      "inf",   "ln(x)/(1+x^2)",               "mpf(0)"),
    case("slow logarithmic tail",   "1",      "inf",   "ln(1+x)/x^2",                 "2*log(2)"),
    case("slow logarithmic tail",   "0",      "inf",   "1/((x+2)*ln(x+2)^2)",         "1/log(2)", colour=RED, limitation="SlowTail"),
    # Oscillating tails of low and high frequency.
    case("low or high frequency",   "0",      "inf",   "sin(0.01*x)/x",               "pi/2"),
    case("low or high frequency",   "0",      "inf",   "sin(0.001*x)/x",              "pi/2"),
    case("low or high frequency",   "0",      "inf",   "cos(0.03*x)/(1+x*x)",         "pi/2*exp(-0.03)"),
    case("low or high frequency",   "0",      "inf",   "sin(0.1*x)/(1+x)",            "ci(0.1)*sin(0.1) + (pi/2 - si(0.1))*cos(0.1)"),
    case("low or high frequency",   "0",      "inf",   "cos(0.002*x)*exp(-0.001*x)",  "0.001/(0.001**2 + 0.002**2)"),
    case("low or high frequency",   "0",      "inf",   "sin(1000*x)/x",               "pi/2"),
    case("low or high frequency",   "0",      "inf",   "sin(500*x)/sqrt(x)",          "sqrt(pi/(2*500))"),
    case("low or high frequency",   "0",      "inf",   "cos(1000*x)/(1+x*x)",         "pi/2*exp(-1000)"),
    case("low or high frequency",   "1",      "inf",   "sin(3*x)/x",                  "pi/2 - si(3)"),
    case("low or high frequency",   "1",      "inf",   "sin(100*x)/x^2",              "sin(100) - 100*ci(100)"),
    # Cancellation: parts far larger than their sum, whose rounding no double precision escapes,
    # are red; parts of a size the tolerance allows are not.
    case("cancellation",            "-1e10",  "1e10",  "x",                           "mpf(0)", colour=RED, limitation="PartsCancel"),
    case("cancellation",            "-1e100", "1e100", "sgn(x)",                      "mpf(0)", colour=RED, limitation="PartsCancel"),
    case("cancellation",            "-1e5",   "1e5",   "x^3",                         "mpf(0)", colour=RED, limitation="PartsCancel"),
    case("cancellation",            "-inf",   "inf",   "x*exp(-x*x)",                 "mpf(0)"),
    case("cancellation",            "-1e3",   "1e3",   "x/(1+x*x)",                   "mpf(0)", colour=RED, limitation="PartsCancel"),
    # Integrals that exist where a message said they do not. Below 2^-1024 the reciprocal
    # overflows the double the integrand's value is stored in, so the integrand faults there and
    # the tail beyond the last sample must be known from the samples' growth.
    case("said to diverge",         "4.9e-324", "1",   "1/x",                         "-log(a)", colour=RED, limitation="SingularAtLimit"),
    case("said to diverge",         "1e-300", "1",     "1/x",                         "-log(a)", colour=RED, limitation="BudgetSpent"),
    case("said to diverge",         "4.9e-324", "1",   "ln(x)",                       "-1 - a*log(a) + a"),
    case("said to diverge",         "4.9e-324", "1",   "1/sqrt(x)",                   "2 - 2*sqrt(a)"),
    # The program's sin returns its argument beyond 2^63: below 2^-63 this integrand is 1/x, whose
    # integral diverges at 0, so the message that it diverges is true of the integrand the
    # program computes.
    case("said to diverge",         "0",      "1",     "sin(1/x)",                    None, due=DIVERGES),
    # From 1e-18, 1/x stays below 2^63 and the program's sin is the sine; its integral is
    # sin 1 - Ci 1 less the integral from 0 to 1e-18, written with t = 1/x.
    case("said to diverge",         "1e-18",  "1",     "sin(1/x)",                    "sin(1) - sin(1/a)*a + ci(1/a) - ci(1)", colour=RED, limitation="BudgetSpent"),
    # Integrals that truly diverge at a limit or inside.
    case("divergent",               "0",      "3",     "1/(3-x)",                     None, due=DIVERGES),
    case("divergent",               "1",      "2",     "1/(x-1)^2",                   None, due=DIVERGES),
    case("divergent",               "0",      "1",     "1/(x*ln(x)^2)",               None, due=DIVERGES),
]


def reference(c):
    if c["reference"] is None:
        return None
    f, a, b = integrand(c["formula"]), mpf(limit(c["lower"])), mpf(limit(c["upper"]))
    names = {"mpf": mpf, "quad": quad, "nsum": nsum, "sqrt": sqrt, "sin": sin, "cos": cos,
             "exp": exp, "log": log, "atan": atan, "asin": mp.asin, "asinh": asinh, "sinh": sinh, "erf": erf,
             "ei": ei, "ci": ci, "si": si, "beta": beta, "pi": pi, "e": e, "inf": inf, "f": f, "a": a, "b": b,
             "P": P, "L": lambda p, q, c: lorentzian(p, q, c, a, b), "N": lambda k, c: gaussian(k, c, a, b),
             "R": lambda q, c: rounded_corner(q, c, a, b),
             "Q": lambda *points: quad(f, [a] + [mpf(p) for p in points] + [b])}
    return eval(DECIMAL.sub(r"mpf(\1)", c["reference"]), names)


def double_text(value):
    return "NAN" if value is None else "%.17g" % float(value)


def check():
    """Every row split at points whose reference the plain quadrature split there does not confirm
    to 1e-20 (the other rows have closed forms, or the quadrature split at the singular ends)."""
    for c in CASES:
        value = reference(c)
        if value is None or not c["points"] or math.isinf(limit(c["upper"])) or math.isinf(limit(c["lower"])):
            continue
        f, a, b = integrand(c["formula"]), mpf(limit(c["lower"])), mpf(limit(c["upper"]))
        points = sorted(mpf(p) for p in c["points"] if a < p < b)
        other = quad(f, [a] + points + [b], maxdegree=10)
        if abs(other - value) > 1e-20 * max(1, abs(value)):
            print("%-40s [%s, %s]: %s against %s" % (c["formula"], c["lower"], c["upper"], mp.nstr(value, 25),
                                                   mp.nstr(other, 25)))


def main():
    if "--check" in sys.argv:
        check()
        return
    print("// Generated by hard_integrals.py: do not edit.")
    print("// {kind of integral, lower limit, upper limit, integrand, what is due, mpmath reference,")
    print("//  the colour a result that keeps the promise shows, and its limitation when red}")
    print("const IntegralCase hard_integral_cases[] = {")
    for c in CASES:
        print('    {%-33s %-11s %-8s %-32s %-11s %-24s %-7s %s},' % (
            '"%s",' % c["kind"], '"%s",' % c["lower"], '"%s",' % c["upper"], '"%s",' % c["formula"],
            c["due"] + ",", double_text(reference(c)) + ",", c["colour"] + ",", c["limitation"]))
        sys.stdout.flush()
    print("};")


if __name__ == "__main__":
    main()
