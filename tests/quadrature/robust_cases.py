#!/usr/bin/env python3
"""Prints robust_cases.inc: integrals that are hard for a single double-exponential rule, with
reference values from mpmath at 40 digits over the exact doubles of their limits.

Run from anywhere: python3 tests/quadrature/robust_cases.py > tests/quadrature/robust_cases.inc
"""
import math

from mpmath import mp, mpf, quad, quadosc, sqrt, tan, sin, cos, exp, log, sech, cosh, pi, inf, e

mp.dps = 40

# A case integrates `formula` (the program's language) from `lower` to `upper`; both limits are
# the program's formulas too, and `a`, `b` their doubles. kind: Exists (a value is due), Diverges
# (red or the box), NoIntegral (the box). The reference integrates `g` over `points`. colour: how
# the program shows the result (Normal, Red or Box), and limitation: what it names when red.
EXISTS, DIVERGES, NO_INTEGRAL = "Exists", "Diverges", "NoIntegral"
NORMAL, RED, BOX = "Normal", "Red", "Box"

sgn = lambda x: mp.sign(x)


def case(kind_of, lower, upper, formula, g=None, points=None, oscillating=None, value=None, kind=EXISTS,
         colour=None, limitation="NoLimitation"):
    if colour is None:
        colour = {EXISTS: NORMAL, DIVERGES: RED, NO_INTEGRAL: BOX}[kind]
    return dict(kind_of=kind_of, lower=lower, upper=upper, formula=formula, g=g, points=points,
                oscillating=oscillating, value=value, kind=kind, colour=colour, limitation=limitation)


A5 = math.sqrt(5.0)
B = 1.57079632
CASES = [
    case("smooth", "0", "1", "x^2", value=mpf(1) / 3),
    case("smooth", "0", "1", "exp(x)", value=e - 1),
    case("smooth", "-1", "2", "1/(1+x^2)", value=mp.atan(2) + mp.atan(1)),
    case("smooth", "0", "Pi", "sin(x)", g=lambda x: sin(x), points=[0, mpf(math.pi)]),
    case("smooth", "1", "2", "ln(x)", value=2 * log(2) - 1),
    case("smooth", "0", "inf", "exp(-x)", value=mpf(1)),
    case("smooth", "-inf", "inf", "exp(-(x^2))", value=sqrt(pi)),
    case("smooth", "0", "inf", "1/(1+x^2)", value=pi / 2),
    case("smooth", "1", "inf", "1/x^2", value=mpf(1)),
    case("smooth", "0", "inf", "x^3*exp(-x)", value=mpf(6)),
    case("singular at an end", "0", "1", "1/sqrt(x)", value=mpf(2)),
    case("singular at an end", "0", "3", "1/sqrt(3-x)", value=2 * sqrt(3)),
    case("singular at an end", "1", "2", "ln(2-x)", value=mpf(-1)),
    case("singular at an end", "2", "3", "1/sqrt(x-2)", value=mpf(2)),
    case("singular at an end", "1", "4", "1/sqrt((x-1)*(4-x))", value=pi),
    case("singular at an end", "0", "1", "1/x^0.999", value=mpf(1000), colour=RED, limitation="SingularAtLimit"),
    case("singular at an end", "0", "sqrt(5)", "1/sqrt(5-x^2)", value=pi / 2),
    case("singular at an end", "0", "1", "ln(x)", value=mpf(-1)),
    case("singular at an end", "-1", "0", "1/sqrt(-x)", value=mpf(2)),
    case("singular at an end", "0", "1", "ln(x)*ln(1-x)", value=2 - pi ** 2 / 6),
    case("singular at an end", "0", "1", "1/sqrt(1-x^2)", value=pi / 2),
    case("singular beyond an end", "0", "1.57079632", "sqrt(tan(x))", g=lambda x: sqrt(tan(x)),
         points=[0, 1, 1.5, 1.57, 1.5707, 1.570796, 1.5707963, mpf(B)], colour=RED, limitation="RoundingAtLimit"),
    # Singular just below a lower 0: the rule's levels agree on a wrong value unless checked.
    case("singular beyond an end", "0", "1", "1/sqrt(x+1e-12)", value=2 * (sqrt(1 + mpf(1e-12)) - sqrt(mpf(1e-12)))),
    case("singular beyond an end", "0", "1", "1/sqrt(x+1e-15)", value=2 * (sqrt(1 + mpf(1e-15)) - sqrt(mpf(1e-15)))),
    case("singular beyond an end", "0", "1", "1/sqrt(1.00000000001-x)",
         value=2 * (sqrt(mpf(1.00000000001)) - sqrt(mpf(1.00000000001) - 1)), colour=RED, limitation="RoundingAtLimit"),
    case("singular inside", "0", "1", "ln(abs(x-0.5))", value=-1 - log(2)),
    case("singular inside", "0", "2", "1/sqrt(abs(x-1))", value=mpf(4)),
    case("singular inside", "-1", "1", "1/sqrt(abs(x))", value=mpf(4)),
    case("singular inside", "0", "3", "ln(abs(x-1))", g=lambda x: log(abs(x - 1)), points=[0, 1, 3]),
    case("jump, kink or peak", "0", "2", "sgn(x-0.7)", g=lambda x: sgn(x - mpf(0.7)), points=[0, mpf(0.7), 2]),
    case("jump, kink or peak", "0", "2", "abs(sin(3*x))", g=lambda x: abs(sin(3 * x)),
         points=[0, pi / 3, 2 * pi / 3, 2]),
    case("jump, kink or peak", "0", "1", "1/(1e-6+(x-0.4)^2)", g=lambda x: 1 / (mpf(1e-6) + (x - mpf(0.4)) ** 2),
         points=[0, mpf(0.4), 1]),
    case("jump, kink or peak", "0", "1", "abs(x-0.3)", g=lambda x: abs(x - mpf(0.3)), points=[0, mpf(0.3), 1]),
    case("jump, kink or peak", "0", "3", "(sgn(x-1)+1)/2*x", value=mpf(4)),
    case("jump, kink or peak", "-1", "1", "exp(-10000*x^2)", g=lambda x: exp(-10000 * x ** 2),
         points=[-1, -0.05, 0, 0.05, 1]),
    case("far feature", "0", "inf", "exp(-((x-100)^2))", g=lambda x: exp(-(x - 100) ** 2), points=[0, 90, 100, 110, inf]),
    case("far feature", "-100", "inf", "exp(-(x^2))", value=sqrt(pi)),
    case("far feature", "0", "1e6", "exp(-((x-1000)^2))", g=lambda x: exp(-(x - 1000) ** 2),
         points=[0, 990, 1000, 1010, mpf(1e6)]),
    case("far feature", "0", "inf", "exp(-x)*(sgn(x-1)+1)/2", value=exp(-1)),
    # Narrower than any sample spacing there: every sample is zero, and the zero is no result.
    case("far feature", "0", "inf", "exp(-((x-1e6)^2))", value=sqrt(pi), colour=RED, limitation="EveryValueZero"),
    case("far feature", "0", "1e300", "exp(-x)", value=mpf(1)),
    case("far feature", "-1e300", "1e300", "exp(-(x^2))", value=sqrt(pi)),
    case("far feature", "-inf", "inf", "exp(-0.04*abs(x-2.4))", value=mpf(50)),
    case("far feature", "0", "inf", "exp(-abs(x-5))", value=2 - exp(-5)),
    case("oscillating tail", "0", "inf", "sin(2*x)/x", value=pi / 2),
    case("oscillating tail", "0", "inf", "sin(x)/sqrt(x)", value=sqrt(pi / 2)),
    case("oscillating tail", "0", "inf", "cos(x)/(1+x^2)", value=pi / (2 * e)),
    case("oscillating tail", "1", "inf", "sin(x)/x^2", oscillating=lambda x: sin(x) / x ** 2),
    case("oscillating tail", "1", "inf", "sin(x)/x^0.01", oscillating=lambda x: sin(x) / x ** mpf("0.01"), colour=RED, limitation="BudgetSpent"),
    case("oscillating tail", "0", "inf", "sin(100*x)/(x+1)", value=mpf("0.00999800239283996182486829")),
    # Its oscillation speeds up, so no frequency fits: red with an unknown estimate, never a box.
    case("oscillating tail", "0", "inf", "sin(x^2)", value=sqrt(pi / 8), colour=RED, limitation="OscillationUnresolved"),
    case("overflow far out", "0", "inf", "sech(x)", value=pi / 2),
    case("overflow far out", "0", "inf", "1/cosh(x)^2", value=mpf(1)),
    case("overflow far out", "0", "inf", "x/(exp(x)-1)", value=pi ** 2 / 6),
    case("overflow far out", "0", "inf", "exp(x-exp(x))", value=exp(-1)),
    case("divergent", "0", "1", "1/x", kind=DIVERGES, colour=RED, limitation="DivergentAtLimit"),
    case("divergent", "0", "1", "1/x^2", kind=DIVERGES, colour=RED, limitation="DivergentAtLimit"),
    case("divergent", "0", "2", "1/(x-1)", kind=DIVERGES, colour=RED, limitation="DivergentAtLimit"),
    # Oscillations that keep their size: the oscillatory rule's sum of them is no integral.
    case("divergent", "0", "inf", "sin(x)", kind=DIVERGES, colour=RED, limitation="OscillationUnresolved"),
    case("divergent", "0", "inf", "cos(x)*(1+1/(x+1))", kind=DIVERGES, colour=RED, limitation="OscillationUnresolved"),
    case("no integral", "0", "1", "sqrt(x-2)", kind=NO_INTEGRAL),
    case("no integral", "0", "1", "1/(x-x)", kind=NO_INTEGRAL),
]


def limit(text):
    return {"inf": math.inf, "-inf": -math.inf, "Pi": math.pi, "sqrt(5)": A5}.get(text, None) or float(text) \
        if text not in ("0",) else 0.0


def reference(c):
    if c["kind"] != EXISTS:
        return "NAN"
    if c["value"] is not None:
        v = c["value"]
    elif c["oscillating"] is not None:
        v = quadosc(c["oscillating"], [mpf(limit(c["lower"])), inf], omega=1)
    else:
        v = quad(c["g"], [mpf(p) for p in c["points"]])
    return "%.17g" % float(v)


def main():
    print("// Generated by robust_cases.py: do not edit.")
    print("// {kind of integral, lower limit, upper limit, integrand, what is due, mpmath reference,")
    print("//  the colour the program shows, and its limitation when red}")
    print("const IntegralCase robust_cases[] = {")
    for c in CASES:
        print('    {%-24s %-10s %-14s %-28s %-11s %-21s %-7s %s},' % (
            '"%s",' % c["kind_of"], '"%s",' % c["lower"], '"%s",' % c["upper"], '"%s",' % c["formula"],
            c["kind"] + ",", reference(c) + ",", c["colour"] + ",", c["limitation"]))
    print("};")


if __name__ == "__main__":
    main()
