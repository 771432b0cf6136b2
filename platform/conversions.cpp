#include "platform/conversions.h"

#include <algorithm>
#include <clocale>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <langinfo.h>
#include <locale.h>

#include "platform/errors.h"
#include "platform/fpu.h"

std::string DecimalSeparator = UserDecimalSeparator();

std::string UserDecimalSeparator() {
  locale_t user = newlocale(LC_NUMERIC_MASK, "", static_cast<locale_t>(0));
  if (user == static_cast<locale_t>(0)) return ".";
  std::string separator = nl_langinfo_l(RADIXCHAR, user);
  freelocale(user);
  return separator.empty() ? "." : separator;
}

namespace {

// The C library's notation, whatever locale the process may have been switched to.
locale_t CLocale() {
  static const locale_t c = newlocale(LC_ALL_MASK, "C", static_cast<locale_t>(0));
  return c;
}

bool IsDigit(char c) { return c >= '0' && c <= '9'; }

// Appends the digits at *p to out and advances past them; returns whether there was one.
bool CopyDigits(const char*& p, std::string& out) {
  const char* start = p;
  while (IsDigit(*p)) out += *p++;
  return p != start;
}

[[noreturn]] void RejectNumber(const char* text) {
  throw EConvertError(std::string("'") + text + "' is not a valid floating point value");
}

}  // namespace

long double StrToFloat(const char* text) {
  std::string number;  // the same number with "." as separator
  const char* p = text;
  while (*p == ' ') ++p;
  if (*p == '+' || *p == '-') number += *p++;
  bool has_mantissa = CopyDigits(p, number);
  if (std::string(p).compare(0, DecimalSeparator.size(), DecimalSeparator) == 0) {
    number += has_mantissa ? "." : "0.";  // strtold wants a digit: "." alone is zero
    p += DecimalSeparator.size();
    CopyDigits(p, number);
    has_mantissa = true;
  }
  if (!has_mantissa) RejectNumber(text);
  if (*p == 'E' || *p == 'e') {
    number += *p++;
    if (*p == '+' || *p == '-') number += *p++;
    if (!CopyDigits(p, number)) RejectNumber(text);
  }
  while (*p == ' ') ++p;
  if (*p != '\0') RejectNumber(text);
  // Beyond the extended range strtold returns infinity, and raises overflow on the way.
  long double value = Quietly([&] { return strtold_l(number.c_str(), nullptr, CLocale()); });
  if (std::isinf(value)) RejectNumber(text);
  return value;
}

namespace {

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

std::string FloatToStrF(long double value, TFloatFormat, int precision, int digits) {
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
