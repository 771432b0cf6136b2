#include "platform/conversions.h"

#include <algorithm>
#include <charconv>
#include <clocale>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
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

namespace {

// The number check: *value is the number text spells in the user's notation; false when it
// spells none, or one beyond the extended range.
bool ReadNumber(const char* text, long double* value) {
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
  if (!has_mantissa) return false;
  if (*p == 'E' || *p == 'e') {
    number += *p++;
    if (*p == '+' || *p == '-') number += *p++;
    if (!CopyDigits(p, number)) return false;
  }
  while (*p == ' ') ++p;
  if (*p != '\0') return false;
  // Beyond the extended range strtold returns infinity, and raises overflow on the way.
  *value = Quietly([&] { return strtold_l(number.c_str(), nullptr, CLocale()); });
  return !std::isinf(*value);
}

}  // namespace

long double StrToFloat(const char* text) {
  long double value;
  if (!ReadNumber(text, &value)) RejectNumber(text);
  return value;
}

bool IsNumberText(const char* text) {
  long double value;
  return ReadNumber(text, &value);
}

namespace {

// The first digits of a magnitude, truncated (never rounded), from its first non-zero digit on,
// and the count E of digits before the decimal point: magnitude = 0.digits... * 10^E. Rounding
// half away from zero needs no more than the first digit dropped, so the digits stop there.
struct DecimalDigits {
  std::string digits;
  int exponent;
};

// Below this magnitude no rounding to at most 18 decimals can keep a digit. From it on, the
// binary exponent of a long double is at least -127, so its fraction fits in 128 bits.
constexpr long double SmallestShown = 1e-19L;

// A fraction below 1 in fixed point: value = limbs / 2^128, limbs[3] the most significant.
struct Fraction {
  std::uint32_t limbs[4];

  bool IsZero() const { return (limbs[0] | limbs[1] | limbs[2] | limbs[3]) == 0; }

  // Multiplies by ten and returns the integer part that leaves it: the next decimal digit.
  int NextDigit() {
    std::uint64_t carry = 0;
    for (std::uint32_t& limb : limbs) {
      const std::uint64_t product = std::uint64_t{limb} * 10 + carry;
      limb = static_cast<std::uint32_t>(product);
      carry = product >> 32;
    }
    return static_cast<int>(carry);
  }
};

// A long double of at least SmallestShown split exactly into its integer part, when that fits
// 64 bits, and its fraction.
struct SplitValue {
  bool integer_fits;  // false from 2^64 on, where the fraction is zero
  std::uint64_t integer;
  Fraction fraction;
};

SplitValue Split(long double magnitude) {
  std::uint64_t significand;
  std::uint16_t sign_and_exponent;
  std::memcpy(&significand, &magnitude, sizeof significand);
  std::memcpy(&sign_and_exponent, reinterpret_cast<const char*>(&magnitude) + 8, sizeof sign_and_exponent);
  const int exponent = (sign_and_exponent & 0x7FFF) - 16383 - 63;  // magnitude = significand * 2^exponent
  SplitValue split{exponent <= 0, 0, {{0, 0, 0, 0}}};
  if (exponent >= 0) {
    if (exponent == 0) split.integer = significand;
    return split;
  }
  const int fraction_bits = -exponent;  // 1 to 127
  const int shift = 128 - fraction_bits;
  std::uint64_t high = 0, low = 0;
  if (fraction_bits < 64) split.integer = significand >> fraction_bits;
  if (shift >= 64) {
    high = significand << (shift - 64);
  } else {
    high = significand >> (64 - shift);
    low = significand << shift;
  }
  split.fraction.limbs[0] = static_cast<std::uint32_t>(low);
  split.fraction.limbs[1] = static_cast<std::uint32_t>(low >> 32);
  split.fraction.limbs[2] = static_cast<std::uint32_t>(high);
  split.fraction.limbs[3] = static_cast<std::uint32_t>(high >> 32);
  return split;
}

// The exact expansion of a magnitude of at least SmallestShown, cut after at most significant
// digits and at most decimals places after the point, whichever comes first.
DecimalDigits ExactDigits(long double magnitude, int significant, int decimals) {
  const SplitValue split = Split(magnitude);
  DecimalDigits exact{"", 0};
  if (!split.integer_fits) {
    // An integer: printing it with no decimals is exact. Only values beyond 1.8e19 come here.
    char text[5000];  // the largest long double has 4933 digits
    const int length = Quietly([&] { return std::snprintf(text, sizeof text, "%.0Lf", magnitude); });
    exact.digits.assign(text, std::min(length, significant));
    exact.exponent = length;
    return exact;
  }
  if (split.integer != 0) {
    char text[20];
    const char* end = std::to_chars(text, text + sizeof text, split.integer).ptr;
    exact.exponent = static_cast<int>(end - text);
    exact.digits.assign(text, std::min(exact.exponent, significant));
  }
  Fraction fraction = split.fraction;
  for (int place = 1; place <= decimals && static_cast<int>(exact.digits.size()) < significant &&
                      !fraction.IsZero();
       ++place) {
    const int digit = fraction.NextDigit();
    if (exact.digits.empty() && digit == 0)
      exact.exponent = -place;  // a leading zero
    else
      exact.digits += static_cast<char>('0' + digit);
  }
  return exact;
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
    // The digit after the last one kept decides the rounding: it lies within precision + 1
    // significant digits and within digits + 1 decimals.
    DecimalDigits exact = ExactDigits(magnitude, precision + 1, digits + 1);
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
