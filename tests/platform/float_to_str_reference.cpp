#include "tests/platform/float_to_str_reference.h"

#include <algorithm>
#include <cmath>
#include <cstdio>

#include "platform/conversions.h"
#include "platform/fpu.h"

namespace {

bool IsDigit(char c) { return c >= '0' && c <= '9'; }

// Digits of a magnitude from its first non-zero digit on, and the count E of digits before the
// decimal point (0 or negative below 1): value = 0.digits * 10^E.
struct DecimalDigits {
  std::string digits;
  int exponent;
};

// Below this magnitude no rounding to at most 18 decimals can keep a digit; above it the expansion printed with 130
// decimals is exact (a long double of such a magnitude has fewer than 130 fraction bits).
constexpr long double SmallestShown = 1e-19L;

DecimalDigits ExactDigits(long double magnitude) {
  char text[5000 + 130];  // the integer part of the largest long double has 4933 digits
  Quietly([&] { return std::snprintf(text, sizeof text, "%.130Lf", magnitude); });
  std::string all;
  int integer_digits = 0;
  for (const char* p = text; *p; ++p) {
    if (IsDigit(*p)) all += *p;
    else integer_digits = static_cast<int>(all.size());
  }
  std::size_t first = all.find_first_not_of('0');
  if (first == std::string::npos) return {"", 0};
  return {all.substr(first), integer_digits - static_cast<int>(first)};
}

// Keeps the first count digits, rounding half away from zero; a carry out of the first digit
// raises the exponent.
DecimalDigits RoundDigits(const DecimalDigits& exact, int count) {
  std::string kept = exact.digits.substr(0, count);
  kept.resize(count, '0');
  if (exact.digits.size() <= static_cast<std::size_t>(count) || exact.digits[count] < '5')
    return {kept, exact.exponent};
  for (int i = count - 1; i >= 0; --i) {
    if (kept[i] != '9') {
      ++kept[i];
      return {kept, exact.exponent};
    }
    kept[i] = '0';
  }
  return {"1" + kept, exact.exponent + 1};
}

char DigitAt(const DecimalDigits& number, int index) {
  if (index < 0 || index >= static_cast<int>(number.digits.size())) return '0';
  return number.digits[index];
}

}  // namespace

std::string ReferenceFloatToStrF(long double value, int precision, int digits) {
  if (std::isnan(value)) return "NAN";
  if (std::isinf(value)) return std::signbit(value) ? "-INF" : "INF";
  precision = std::clamp(precision, 1, 18);
  digits = std::clamp(digits, 0, 18);
  long double magnitude = std::fabs(value);
  DecimalDigits rounded{"", 0};
  if (!__builtin_isless(magnitude, SmallestShown)) {
    DecimalDigits exact = ExactDigits(magnitude);
    int count = std::min(precision, exact.exponent + digits);
    if (count >= 0) rounded = RoundDigits(exact, count);
  }
  const std::string point = digits > 0 ? DecimalSeparator : "";
  if (rounded.digits.find_first_not_of('0') == std::string::npos)
    return "0" + point + std::string(digits, '0');

  std::string text = std::signbit(value) ? "-" : "";
  if (rounded.exponent > precision) {
    std::size_t last = rounded.digits.find_last_not_of('0');
    text += rounded.digits[0];
    if (last > 0) text += DecimalSeparator + rounded.digits.substr(1, last);
    return text + "E" + std::to_string(rounded.exponent - 1);
  }
  if (rounded.exponent <= 0) text += '0';
  for (int i = 0; i < rounded.exponent; ++i) text += DigitAt(rounded, i);
  text += point;
  for (int i = 0; i < digits; ++i) text += DigitAt(rounded, rounded.exponent + i);
  return text;
}
