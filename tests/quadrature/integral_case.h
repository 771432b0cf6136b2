// A row of a table of integrals: what is typed, what is due, and what the program is to show. The
// tests and the hard-integral benchmark read the same tables.
#pragma once

#include "quadrature/robust.h"

enum Due { Exists, Diverges, NoIntegral };

// How the window shows an outcome: a fault ends in the box; otherwise a negative estimate is red.
enum Colour { Normal, Red, Box };

// One row of a table of integrals: limits and integrand as typed, what is due, the reference
// (NAN where no integral exists), and the colour and limitation the program is to show.
struct IntegralCase {
  const char* kind;
  const char *lower, *upper, *integrand;
  Due due;
  double reference;
  Colour colour = Normal;
  Limitation limitation = NoLimitation;
};
