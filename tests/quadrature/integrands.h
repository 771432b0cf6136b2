// Integrands of the quadrature tests, each noting the abscissas it is called at.
#pragma once

#include <cmath>
#include <limits>
#include <vector>

#include "quadrature/quadrature.h"

// Every abscissa asked for since the last Forget, in order.
inline std::vector<double> abscissas;

inline void Forget() { abscissas.clear(); }
inline int Calls() { return static_cast<int>(abscissas.size()); }

// Each computes in the extended format, as the reference model of reference_values.py does.
inline long double Square(double x) {
  abscissas.push_back(x);
  return static_cast<long double>(x) * x;
}

inline long double ReciprocalOfOnePlus(double x) {
  abscissas.push_back(x);
  return 1.0L / (1.0L + x);
}

inline long double Lorentzian(double x) {
  abscissas.push_back(x);
  return 1.0L / (1.0L + static_cast<long double>(x) * x);
}

inline long double UnitStep(double x) {
  abscissas.push_back(x);
  return x < 0.3 ? 0.0L : 1.0L;
}

// sin(x)/x; the sine is rounded to a double so that the reference model can take it from the
// same library.
inline long double Sinc(double x) {
  abscissas.push_back(x);
  volatile double sine = std::sin(x);
  return sine / static_cast<long double>(x);
}

inline long double InverseSquareRoot(double x) {
  abscissas.push_back(x);
  return 1.0L / std::sqrt(static_cast<long double>(x));
}

inline long double DecayingExponential(double x) {
  abscissas.push_back(x);
  return std::exp(-x);
}

inline long double CosineOverOnePlusSquare(double x) {
  abscissas.push_back(x);
  return std::cos(x) / (1.0L + static_cast<long double>(x) * x);
}

// 1/x, divergent at 0, but 0 at 0 itself so that reaching the end point shows instead of trapping.
inline long double ReciprocalOrZeroAtZero(double x) {
  abscissas.push_back(x);
  return x == 0 ? 0.0L : 1.0L / x;
}

// nan_source, but a quiet NaN at its call number nan_call (counting from 0).
inline Integrand nan_source;
inline int nan_call = -1;
inline long double WithNaNAtOneCall(double x) {
  const bool hit = Calls() == nan_call;
  const long double value = nan_source(x);
  return hit ? std::numeric_limits<long double>::quiet_NaN() : value;
}
