// The formatting of FloatToStrF as it was first written, kept as the model that the faster one
// must match character for character: it prints the whole exact expansion (130 decimals, and
// every integer digit) and rounds that text.
#pragma once

#include <string>

// FloatToStrF(value, ffFixed, precision, digits) by the exact expansion.
std::string ReferenceFloatToStrF(long double value, int precision, int digits);
