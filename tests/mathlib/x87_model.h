// The x87 primitives the library's procedures are built from, for models of their step order.
#pragma once

#include <cmath>

inline long double Fyl2x(long double y, long double x) {
  long double r;
  __asm__("fyl2x" : "=t"(r) : "0"(x), "u"(y) : "st(1)");
  return r;
}

inline long double Ln2() {
  long double r;
  __asm__("fldln2" : "=t"(r));
  return r;
}

inline long double Log2E() {
  long double r;
  __asm__("fldl2e" : "=t"(r));
  return r;
}

inline long double PiConstant() {
  long double r;
  __asm__("fldpi" : "=t"(r));
  return r;
}

inline long double Sin(long double x) {
  __asm__("fsin" : "+t"(x));
  return x;
}

// 2^t as the power-of-two step forms it: floor, fraction, f2xm1 + 1, fscale.
inline long double PowerOfTwo(long double t) {
  long double i = std::floor(t), f = t - i;
  __asm__("f2xm1" : "+t"(f));
  long double scaled;
  __asm__("fscale" : "=t"(scaled) : "0"(f + 1.0L), "u"(i));
  return scaled;
}
