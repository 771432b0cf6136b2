#!/usr/bin/env python3
"""Prints the bit patterns that reference_values.inc holds.

An independent model of the three quadrature rules: exact rational arithmetic, rounded to a
64-bit significand after every operation (the x87 extended format) and to a double where a value
is stored, passed to the integrand or to exp, log or sqrt. The library functions themselves come
from the 32-bit C library the program uses, through a small helper compiled here with gcc -m32,
so that the model depends on its results exactly as the routines do.

Run from anywhere: python3 tests/quadrature/reference_values.py > tests/quadrature/reference_values.inc
"""
import os
import struct
import subprocess
import tempfile
from fractions import Fraction

HELPER = r"""
#include <math.h>
#include <stdio.h>
int main(void) {
  char op; double x;
  while (scanf(" %c %la", &op, &x) == 2) {
    volatile double y = op == 'e' ? exp(x) : op == 'l' ? log(x) : op == 's' ? sqrt(x) : sin(x);
    printf("%a\n", (double)y);
    fflush(stdout);
  }
  return 0;
}
"""


class Library:
    def __init__(self):
        self.dir = tempfile.mkdtemp()
        source = os.path.join(self.dir, "helper.c")
        binary = os.path.join(self.dir, "helper")
        with open(source, "w") as out:
            out.write(HELPER)
        subprocess.check_call(["gcc", "-m32", "-O0", "-fno-builtin", source, "-o", binary, "-lm"])
        self.process = subprocess.Popen([binary], stdin=subprocess.PIPE, stdout=subprocess.PIPE,
                                        text=True)
        self.cache = {}

    def call(self, op, x):
        assert x == r53(x)
        key = (op, x)
        if key not in self.cache:
            self.process.stdin.write("%s %s\n" % (op, float(x).hex()))
            self.process.stdin.flush()
            value = float.fromhex(self.process.stdout.readline())
            if value != value or value in (float("inf"), float("-inf")):
                raise ArithmeticError("non-finite %s(%r)" % (op, float(x)))
            self.cache[key] = Fraction(value)
        return self.cache[key]


def round_bits(x, bits, min_exponent=None):
    """x rounded to nearest (ties to even) with a significand of `bits` bits."""
    if x == 0:
        return Fraction(0)
    sign = -1 if x < 0 else 1
    x = abs(x)
    e = x.numerator.bit_length() - x.denominator.bit_length()
    if Fraction(2) ** e > x:
        e -= 1
    # x in [2^e, 2^(e+1)); the last kept bit has weight 2^(e - bits + 1)
    quantum_exponent = e - bits + 1
    if min_exponent is not None:
        quantum_exponent = max(quantum_exponent, min_exponent)
    scaled = x / Fraction(2) ** quantum_exponent
    whole = scaled.numerator // scaled.denominator
    rest = scaled - whole
    if rest > Fraction(1, 2) or (rest == Fraction(1, 2) and whole % 2 == 1):
        whole += 1
    return sign * whole * Fraction(2) ** quantum_exponent


def r64(x):
    return round_bits(x, 64)


def r53(x):
    value = round_bits(x, 53, min_exponent=-1074)
    if abs(value) >= Fraction(2) ** 1024:
        raise ArithmeticError("double overflow")
    return value


# Extended operations, each rounded.
def add(a, b): return r64(a + b)
def sub(a, b): return r64(a - b)
def mul(a, b): return r64(a * b)
def div(a, b): return r64(a / b)


LIB = None


def exp(x): return LIB.call("e", r53(x))
def ln(x): return LIB.call("l", r53(x))
def sqrt(x): return LIB.call("s", r53(x))
def sin(x): return LIB.call("n", r53(x))


PI = Fraction(3.141592653589793)
TWO_OVER_PI = r64(2 / PI)
D = Fraction  # a double constant as the compiler reads it


def set_up(eps, safety, scale):
    se = mul(safety, eps)
    lam = r53(sub(1, ln(se)))
    delta = r53(sqrt(se))
    h0 = r53(div(scale, lam))
    q = r53(exp(h0))
    r = r53(div(1, q))
    tau = r53(exp(r53(mul(-r, lam))))
    return dict(lam=lam, delta=delta, h0=h0, q=q, r=r, tau=tau)


FNV_OFFSET = 0xcbf29ce484222325


def fnv1a(digest, value):
    """FNV-1a over the eight bytes of value, least significant first."""
    for byte in value.to_bytes(8, "little"):
        digest = ((digest ^ byte) * 0x100000001b3) % 2 ** 64
    return digest


def double_bits(x):
    return int.from_bytes(struct.pack("<d", float(x)), "little")


class Counted:
    def __init__(self, f):
        self.f = f
        self.calls = 0
        self.digest = FNV_OFFSET

    def __call__(self, x):
        x = r53(x)
        self.calls += 1
        self.digest = fnv1a(self.digest, double_bits(x))
        return self.f(x)


def refine_levels(c, term_scale, step, S, R, T, safety, limit):
    """The levels of the finite and the semi-infinite rule after the centre point.

    step(P, M) returns the step's two weighted integrand values and its abscissa fraction."""
    delta, h0, q, r, tau = c["delta"], c["h0"], c["q"], c["r"], c["tau"]
    h = r53(mul(2, h0))
    m = 1
    while True:
        S1, R1 = S, R
        t = r53(mul(h, D(0.5)))
        while True:
            E = exp(t)
            P = r53(mul(term_scale, E))
            M = r53(div(term_scale, E))
            while True:
                F1, F2, fraction = step(P, M)
                R = r53(add(add(F1, F2), R))
                S = r53(add(mul(add(F1, F2), add(P, M)), S))
                sigma = r53(mul(add(abs(F1), abs(F2)), add(P, M)))
                if m == 1:
                    T = r53(add(mul(sigma, tau), T))
                P = r53(mul(P, q))
                M = r53(mul(M, r))
                if not (sigma > T or fraction > delta):
                    break
            t = r53(add(t, h))
            if not t < h0:
                break
        if m == 1:
            Theta = r53(mul(mul(div(T, tau), delta), h0))
            Delta = r53(add(mul(2, Theta), 1))
        else:
            Delta = r53(mul(add(abs(r53(sub(S, mul(2, S1)))), mul(4, abs(r53(sub(R, mul(2, R1)))))), h))
        h = r53(mul(h, D(0.5)))
        m = m + m
        if not (Delta > Theta and m < limit):
            break
    S = r53(mul(S, h))
    if Delta > Theta:
        err = r53(mul(-Delta, m))
    else:
        err = r53(div(mul(mul(Theta, delta), m), mul(2, safety)))
    return S, err


def finite(f, a, b, eps, safety=D(0.1), limit=256):
    c = set_up(eps, safety, D(8.5))
    w = r53(sub(b, a))
    R = r53(mul(f(r53(mul(add(a, b), D(0.5)))), mul(w, D(0.25))))
    S = r53(mul(R, PI))
    T = r53(mul(abs(S), c["tau"]))

    def step(P, M):
        u = r53(div(1, add(exp(r53(sub(P, M))), 1)))
        d = r53(mul(w, u))
        v = r53(mul(sub(1, u), d))
        Fa = r53(mul(f(r53(add(a, d))), v))
        Fb = r53(mul(f(r53(sub(b, d))), v))
        return Fa, Fb, u

    return refine_levels(c, PI / 2, step, S, R, T, safety, limit)


def semi_infinite(f, a, eps, safety=D(0.1), limit=256):
    c = set_up(eps, safety, D(11))
    R = r53(f(r53(add(a, 1))))
    S = r53(mul(R, PI / 2))
    T = r53(mul(abs(S), c["tau"]))

    def step(P, M):
        xp = exp(r53(sub(P, M)))
        xm = r53(div(1, xp))
        Fp = r53(mul(f(r53(add(a, xp))), xp))
        Fm = r53(mul(f(r53(add(a, xm))), xm))
        return Fp, Fm, xm

    return refine_levels(c, PI / 4, step, S, R, T, safety, limit)


def oscillatory_set_up(eps, omega):
    lam = r53(sub(1, ln(mul(D(0.1), eps))))
    delta = r53(sqrt(mul(D(0.1), eps)))
    x = mul(D(0.4), lam)
    n = int(x)  # truncation toward zero of the extended value
    phi = r53(mul(abs(omega), TWO_OVER_PI))
    s = r53(div(PI, abs(omega)))
    beta = r53(div(D(2.9), lam))
    alpha = r53(sub(D(-0.72), ln(mul(mul(beta, beta), phi))))
    q = r53(exp(mul(2, beta)))
    r = r53(div(1, q))
    return dict(lam=lam, delta=delta, n=n, phi=phi, s=s, beta=beta, alpha=alpha, q=q, r=r)


def oscillatory(f, a, omega, eps):
    c = oscillatory_set_up(eps, omega)
    lam, delta, n, phi, s, beta, alpha, q, r = (c[k] for k in
                                                ("lam", "delta", "n", "phi", "s", "beta", "alpha", "q", "r"))
    y = exp(sub(alpha, PI / 2))
    S = r53(f(r53(add(a, sqrt(mul(mul(s, D(0.5)), y))))))
    R = r53(mul(S, y))
    S = r53(mul(mul(s, D(0.5)), S))
    T = abs(S)
    h = Fraction(2)
    m = 1
    while True:
        S1, R1 = S, R
        t = r53(mul(h, D(0.5)))
        while True:
            E = exp(mul(mul(2, beta), t))
            P = r53(mul(PI / 4, E))
            M = r53(div(PI / 4, E))
            k = t
            while True:
                y = exp(sub(sub(alpha, P), M))
                g = sqrt(add(mul(phi, y), mul(k, k)))
                d = r53(div(y, add(k, g)))
                v = r53(div(add(mul(mul(beta, y), sub(P, M)), d), g))
                Fm = r53(f(r53(add(a, d))))
                Fp = r53(f(r53(add(add(a, d), mul(s, k)))))
                R = r53(add(mul(add(Fp, Fm), y), R))
                Fm = r53(mul(v, Fm))
                Fp = r53(mul(sub(s, v), Fp))
                S = r53(add(add(Fp, Fm), S))
                if m == 1:
                    T = r53(add(add(abs(Fm), abs(Fp)), T))
                P = r53(mul(q, P))
                M = r53(mul(r, M))
                k = r53(add(1, k))
                if not P < lam:
                    break
            if m == 1:
                Theta = r53(mul(T, delta))
                T = r53(mul(eps, T))
            K = k
            while abs(Fm) > T:
                y = exp(sub(sub(alpha, P), M))
                d = r53(mul(div(y, k), D(0.5)))
                v = r53(mul(add(mul(mul(2, beta), sub(P, M)), div(1, k)), d))
                Fm = r53(f(r53(add(a, d))))
                R = r53(add(mul(Fm, y), R))
                Fm = r53(mul(v, Fm))
                S = r53(add(Fm, S))
                P = r53(mul(q, P))
                M = r53(mul(r, M))
                k = r53(add(1, k))
            G = r53(f(r53(add(mul(s, K), a))))
            H = r53(mul(s, G))
            S = r53(add(H, S))
            if abs(Fp) > T or abs(H) > T:
                l = 0
                while True:
                    l = l + 1
                    K = r53(add(n, K))
                    U = G
                    G = r53(f(r53(add(mul(s, K), a))))
                    A = G
                    B = G
                    U = r53(add(G, U))
                    kappa = Fraction(1)
                    W = Fraction(1)
                    for j in range(1, n):
                        kappa = r53(div(mul(n + 1 - j, kappa), j))
                        W = r53(add(kappa, W))
                        F = r53(f(r53(add(mul(sub(K, j), s), a))))
                        A = r53(add(F, A))
                        B = r53(add(mul(F, W), B))
                        U = r53(add(mul(F, kappa), U))
                    Z = r53(div(mul(n, s), add(mul(n, W), kappa)))
                    U = r53(mul(abs(U), Z))
                    if U > T and l < 5:
                        S = r53(add(mul(s, A), S))
                    else:
                        break
                S = r53(add(mul(Z, B), S))
                if U > T:
                    T = U
            t = r53(add(h, t))
            if not t < 1:
                break
        if m == 1:
            Delta = r53(add(mul(2, Theta), 1))
        else:
            Delta = r53(mul(add(abs(r53(sub(S, mul(2, S1)))), mul(beta, abs(r53(sub(R, mul(2, R1)))))), h))
        h = r53(mul(D(0.5), h))
        m = m + m
        if not (Delta > Theta and m < 256):
            break
    S = r53(mul(h, S))
    if Delta > Theta:
        err = -Delta
    else:
        err = r53(mul(mul(m, D(0.5)), T))
    return S, err


# The integrands, as the tests define them in long double.
def square(x): return mul(x, x)
def reciprocal_of_one_plus(x): return div(1, add(1, x))
def lorentzian(x): return div(1, add(1, mul(x, x)))
def unit_step(x): return Fraction(0) if x < D(0.3) else Fraction(1)
def sinc(x): return div(sin(x), x)


def bits(x):
    return "0x%016x" % double_bits(x)


def main():
    global LIB
    LIB = Library()
    eps = D(1e-14)
    print("// Generated by reference_values.py: do not edit.")
    print("// {eps, spacing scale, lambda, delta, h0, q, r, tau}")
    print("const StepSetUpRow step_set_ups[] = {")
    for e, scale in ((eps, 8.5), (eps, 11.0), (D(1e-6), 8.5)):
        c = set_up(e, D(0.1), D(scale))
        print("    {%r, %r, %s}," % (float(e), scale,
                                     ", ".join(bits(c[k]) for k in ("lam", "delta", "h0", "q", "r", "tau"))))
    print("};")
    print("// {eps, omega, n, lambda, delta, phi, s, beta, alpha, q, r}")
    print("const FourierSetUpRow fourier_set_ups[] = {")
    for e, omega in ((eps, 1.0), (D(1e-6), -2.5)):
        c = oscillatory_set_up(e, D(omega))
        print("    {%r, %r, %d, %s}," % (float(e), omega, c["n"], ", ".join(
            bits(c[k]) for k in ("lam", "delta", "phi", "s", "beta", "alpha", "q", "r"))))
    print("};")
    print("// {routine, integrand, a, b or omega, calls, digest of the abscissas, integral, estimate}")
    print("const IntegralRow integrals[] = {")
    rows = (
        ("Finite", "Square", square, 0.0, 1.0),
        ("Finite", "Square", square, 1.0, 0.0),
        ("Finite", "ReciprocalOfOnePlus", reciprocal_of_one_plus, -0.5, 3.0),
        ("Finite", "UnitStep", unit_step, 0.0, 1.0),
        ("SemiInfinite", "Lorentzian", lorentzian, 0.0, 0.0),
        ("SemiInfinite", "Lorentzian", lorentzian, 1.5, 0.0),
        ("Oscillatory", "Sinc", sinc, 0.0, 1.0),
        ("Oscillatory", "Lorentzian", lorentzian, 0.25, 3.0),
    )
    for routine, name, f, a, b in rows:
        counted = Counted(f)
        if routine == "Finite":
            value, err = finite(counted, D(a), D(b), eps)
        elif routine == "SemiInfinite":
            value, err = semi_infinite(counted, D(a), eps)
        else:
            value, err = oscillatory(counted, D(a), D(b), eps)
        print("    {%-14s %-20s %5r, %4r, %5d, 0x%016x, %s, %s}," % (
            routine + ",", name + ",", a, b, counted.calls, counted.digest, bits(value), bits(err)))
    print("};")


if __name__ == "__main__":
    main()
