// Text to number and number to text, in the user's notation for decimals.
#pragma once

#include <string>

// The user's decimal separator, read from their LC_NUMERIC at start-up; the number check and the
// formatting below use it. Formulas always write decimals with ".".
extern std::string DecimalSeparator;

// The decimal separator of the locale that the environment selects ("." when it selects none),
// read without changing the process locale.
std::string UserDecimalSeparator();

// The value of text, which must be exactly: blanks, an optional sign, digits with an optional
// DecimalSeparator and further digits (a digit or the separator at least), an optional exponent
// ("E" or "e", an optional sign, digits), blanks. Anything else, and a magnitude beyond the
// extended range, throws EConvertError quoting the text as typed.
long double StrToFloat(const char* text);

// Whether text passes StrToFloat's check.
bool IsNumberText(const char* text);

enum TFloatFormat {
  ffFixed,  // fixed notation, exponent notation once the integer part needs more than precision
};

// value with at most precision (1 to 18) significant digits and at most digits (0 to 18) decimals, rounded half away
// from zero on its exact decimal expansion; "INF", "-INF" and "NAN" for the special values.
std::string FloatToStrF(long double value, TFloatFormat format, int precision, int digits);

// The most FormatFixed writes for a double: a sign, 309 integer digits, the point, 18 decimals
// and the NUL.
constexpr int FixedTextSize = 1 + 309 + 1 + 18 + 1;

// value as the C library's printf writes it with "%.*f" (decimals from 0 to 18; "%lf" is 6) in
// the C locale: every integer digit, the decimals correctly rounded from the binary value with
// ties to even, a "-" whenever the sign bit is set (-0.000000 too), and "inf", "-inf", "nan",
// "-nan". Writes the text and its NUL at text, which holds FixedTextSize bytes; returns the
// length without the NUL.
int FormatFixed(double value, int decimals, char* text);

// The most FormatScientific writes: a sign, a digit, the point, 17 decimals, "E", a sign, three
// exponent digits and the NUL.
constexpr int ScientificTextSize = 1 + 1 + 1 + 17 + 1 + 1 + 3 + 1;

// value as the C library's printf writes it with "%.*E" (decimals from 0 to 17) in the C locale:
// one digit before the point, the decimals correctly rounded from the binary value with ties to
// even, and an exponent with its sign and at least two digits ("6.7E-15", "1.0E+00"); "INF",
// "-INF", "NAN" and "-NAN" for the special values. Writes the text and its NUL at text, which
// holds ScientificTextSize bytes; returns the length without the NUL.
int FormatScientific(double value, int decimals, char* text);
