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

// The largest long double has 4933 integer digits; at most 19 decimals follow them.
constexpr int MaxDigits = 4933 + 19;
// As many significant digits as the value has: a carry can still add one.
constexpr int EveryDigit = MaxDigits - 1;

// The decimal expansion of a magnitude from its first non-zero digit on, cut after count digits,
// and the count E of digits before the decimal point: magnitude = 0.digits... * 10^E. more tells
// whether a non-zero digit follows the cut, which a rounding to even needs and a rounding half
// away from zero does not.
struct DecimalDigits {
  char digits[MaxDigits];
  int count;
  int exponent;
  bool more;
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

// A long double of at least SmallestShown, exactly: significand * 2^exponent, split into its
// integer part, when that fits 64 bits, and its fraction.
struct SplitValue {
  std::uint64_t significand;
  int exponent;
  bool integer_fits;  // false from 2^64 on (exponent > 0), where the fraction is zero
  std::uint64_t integer;
  Fraction fraction;
};

SplitValue Split(long double magnitude) {
  std::uint64_t significand;
  std::uint16_t sign_and_exponent;
  std::memcpy(&significand, &magnitude, sizeof significand);
  std::memcpy(&sign_and_exponent, reinterpret_cast<const char*>(&magnitude) + 8, sizeof sign_and_exponent);
  const int exponent = (sign_and_exponent & 0x7FFF) - 16383 - 63;
  SplitValue split{significand, exponent, exponent <= 0, 0, {{0, 0, 0, 0}}};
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

constexpr std::uint32_t NineDigits = 1000000000;

// Writes the nine digits of chunk (below NineDigits), leading zeros included, at text: those of
// NineDigits + chunk after its leading 1, two digits a step where a digit a step waits on each
// division before it.
void WriteNineDigits(std::uint32_t chunk, char* text) {
  char ten_digits[10];
  std::to_chars(ten_digits, ten_digits + 10, NineDigits + chunk);
  std::memcpy(text, ten_digits + 1, 9);
}

// numerator = remainder·2^32 + limb, with remainder below divisor: one divl gives the quotient
// (below 2^32) and leaves the new remainder.
std::uint32_t DivideStep(std::uint32_t* remainder, std::uint32_t limb, std::uint32_t divisor) {
  std::uint32_t quotient;
  __asm__("divl %4" : "=a"(quotient), "=d"(*remainder) : "a"(limb), "d"(*remainder), "rm"(divisor) : "cc");
  return quotient;
}

// The digits of n without leading zeros ("" for 0) at text; returns their count. Above 32 bits,
// two divl per nine digits, where the 64-bit division would be a library call on this machine.
int IntegerDigits(std::uint64_t n, char* text) {
  if (n <= 0xFFFFFFFFu) return n == 0 ? 0 : static_cast<int>(std::to_chars(text, text + 10, static_cast<std::uint32_t>(n)).ptr - text);
  std::uint32_t remainder = 0;
  const std::uint32_t high = DivideStep(&remainder, static_cast<std::uint32_t>(n >> 32), NineDigits);
  const std::uint32_t low = DivideStep(&remainder, static_cast<std::uint32_t>(n), NineDigits);
  const int length = IntegerDigits(std::uint64_t{high} << 32 | low, text);
  WriteNineDigits(remainder, text + length);
  return length + 9;
}

// The digits of significand·2^shift (shift from 1 to 16320: the integers from 2^64 up) at text;
// returns their count. The number in 32-bit limbs is divided by 10^9 until nothing is left, each
// remainder giving the next nine digits from the right.
int LargeIntegerDigits(std::uint64_t significand, int shift, char* text) {
  constexpr int LimbLimit = (16320 + 64) / 32 + 2;
  std::uint32_t limbs[LimbLimit] = {};
  const int word = shift / 32, bit = shift % 32;
  limbs[word] = static_cast<std::uint32_t>(significand << bit);
  limbs[word + 1] = static_cast<std::uint32_t>((significand << bit) >> 32);
  limbs[word + 2] = bit == 0 ? 0 : static_cast<std::uint32_t>(significand >> (64 - bit));
  int size = word + 3;
  char reversed[MaxDigits + 9];
  int end = sizeof reversed;
  while (size > 0) {
    if (limbs[size - 1] == 0) {
      --size;
      continue;
    }
    std::uint32_t remainder = 0;
    for (int i = size - 1; i >= 0; --i) limbs[i] = DivideStep(&remainder, limbs[i], NineDigits);
    end -= 9;
    WriteNineDigits(remainder, reversed + end);
  }
  while (reversed[end] == '0') ++end;
  const int length = static_cast<int>(sizeof reversed) - end;
  std::memcpy(text, reversed + end, length);
  return length;
}

// The exact expansion of a magnitude of at least SmallestShown, cut after at most significant
// digits and at most decimals places after the point, whichever comes first.
void ExactDigits(long double magnitude, int significant, int decimals, DecimalDigits* exact) {
  const SplitValue split = Split(magnitude);
  char* digits = exact->digits;
  exact->exponent = split.integer_fits ? IntegerDigits(split.integer, digits)
                                       : LargeIntegerDigits(split.significand, split.exponent, digits);
  exact->count = std::min(exact->exponent, significant);
  exact->more = false;
  for (int i = exact->count; i < exact->exponent; ++i) exact->more |= digits[i] != '0';
  Fraction fraction = split.fraction;
  for (int place = 1; place <= decimals && exact->count < significant && !fraction.IsZero(); ++place) {
    const int digit = fraction.NextDigit();
    if (exact->count == 0 && digit == 0)
      exact->exponent = -place;  // a leading zero
    else
      digits[exact->count++] = static_cast<char>('0' + digit);
  }
  exact->more |= !fraction.IsZero();
}

enum class Tie { AwayFromZero, ToEven };

// Keeps the first count digits (zeros where there are fewer), rounded by what it drops: up from
// a first dropped digit of 5 on (AwayFromZero), or above one half and at one half when the last
// kept digit is odd (ToEven). A carry out of the first digit raises the exponent.
void RoundDigits(DecimalDigits& number, int count, Tie tie) {
  bool up = false;
  if (count < number.count) {
    const char first = number.digits[count];
    bool beyond_half = number.more;
    for (int i = count + 1; i < number.count; ++i) beyond_half |= number.digits[i] != '0';
    const bool odd = count > 0 && (number.digits[count - 1] - '0') % 2 == 1;
    up = tie == Tie::AwayFromZero ? first >= '5' : first > '5' || (first == '5' && (beyond_half || odd));
  }
  for (int i = number.count; i < count; ++i) number.digits[i] = '0';
  number.count = count;
  number.more = false;
  if (!up) return;
  for (int i = count - 1; i >= 0; --i) {
    if (number.digits[i] != '9') {
      ++number.digits[i];
      return;
    }
    number.digits[i] = '0';
  }
  std::memmove(number.digits + 1, number.digits, count);
  number.digits[0] = '1';
  ++number.count;
  ++number.exponent;
}

// The magnitude's digits rounded to count = E + decimals, at most significant digits of them:
// no digits at all below SmallestShown or when count falls below zero.
void RoundedDigits(long double magnitude, int significant, int decimals, Tie tie, DecimalDigits* number) {
  number->count = 0;
  number->exponent = 0;
  if (__builtin_isless(magnitude, SmallestShown)) return;
  // The digit after the last one kept decides the rounding, with what follows it for a tie: it
  // lies within significant + 1 digits and within decimals + 1 places.
  ExactDigits(magnitude, significant + 1, decimals + 1, number);
  const int count = std::min(significant, number->exponent + decimals);
  if (count < 0) {
    number->count = 0;
    return;
  }
  RoundDigits(*number, count, tie);
}

char DigitAt(const DecimalDigits& number, int index) {
  if (index < 0 || index >= number.count) return '0';
  return number.digits[index];
}

bool IsZero(const DecimalDigits& number) {
  return std::all_of(number.digits, number.digits + number.count, [](char digit) { return digit == '0'; });
}

// Where printf's text of a double begins: a "-" whenever the sign bit is set and, for an infinity
// or a NaN, its word with the NUL. Read from the bits: the x87's own tests (fxam, fnstsw) wait for
// the unit and cost more than the digits.
struct TextStart {
  char* end;     // after the sign, or after the word
  bool special;  // the word was written: no digits follow
};

TextStart WriteSign(double value, const char* infinity, const char* not_a_number, char* text) {
  std::uint64_t bits;
  std::memcpy(&bits, &value, sizeof bits);
  char* out = text;
  if (bits >> 63) *out++ = '-';
  if ((bits >> 52 & 0x7FF) != 0x7FF) return {out, false};
  std::strcpy(out, bits << 12 ? not_a_number : infinity);
  return {out + 3, true};
}

// The most decimals that FormatFixed writes the short way: 10^9 is the greatest power of ten
// below 2^32.
constexpr int ShortDecimals = 9;
constexpr std::uint32_t PowersOfTen[ShortDecimals + 1] = {
    1,
    10,
    100,
    1000,
    10000,
    100000,
    1000000,
    10000000,
    100000000,
    1000000000,
};

// The bits of 2^64, the first magnitude whose integer part needs more than 64 bits.
constexpr std::uint64_t ShortMagnitudeLimit = std::uint64_t{1023 + 64} << 52;

// The text of a double's magnitude (bits without the sign, below ShortMagnitudeLimit) with at most
// ShortDecimals decimals, as FormatFixed writes it; returns its end. The magnitude is
// significand·2^-k exactly: its integer part fits 64 bits, and its fraction, as a fixed-point
// number of 96 bits, is exact up to k = 96; beyond, the magnitude lies below 2^-44, where every
// decimal rounds to zero. One multiplication by 10^decimals gives all the decimals at once, and
// what it leaves, against one half, the rounding, ties to even. The long way's digit record, a
// multiplication by ten per decimal and the rounding of the digits as text cost several times
// more.
char* WriteShortFixed(std::uint64_t bits, int decimals, char* text) {
  const int biased_exponent = static_cast<int>(bits >> 52);
  const std::uint64_t fraction_bits = bits & ((std::uint64_t{1} << 52) - 1);
  const std::uint64_t significand = biased_exponent == 0 ? fraction_bits : fraction_bits | std::uint64_t{1} << 52;
  const int exponent = (biased_exponent == 0 ? 1 : biased_exponent) - 1075;  // magnitude = significand·2^exponent
  const int k = exponent < 0 ? -exponent : 0;
  std::uint64_t integer = exponent >= 0 ? significand << exponent : k < 64 ? significand >> k : 0;
  // The fraction in 96 bits: top holds its first 64, low the last 32.
  std::uint64_t top = 0;
  std::uint32_t low = 0;
  if (k > 0 && k <= 96) {
    const std::uint64_t fraction = k < 64 ? significand & ((std::uint64_t{1} << k) - 1) : significand;
    const int place = 96 - k;
    if (place >= 32) {
      top = fraction << (place - 32);
    } else {
      top = fraction >> (32 - place);
      low = static_cast<std::uint32_t>(fraction << place);
    }
  }
  const std::uint32_t scale = PowersOfTen[decimals];
  const std::uint64_t low_product = std::uint64_t{low} * scale;
  const std::uint64_t middle_product = std::uint64_t{static_cast<std::uint32_t>(top)} * scale + (low_product >> 32);
  const std::uint64_t high_product = (top >> 32) * scale + (middle_product >> 32);
  std::uint32_t shown = static_cast<std::uint32_t>(high_product >> 32);  // the decimals, below scale
  // What is left, in its first 64 bits. Its last 32 never decide: they are zero from 2^-12 up
  // (k up to 64), and below, no double leaves a rest of exactly one half in the first 64 bits and
  // anything in the last 32 (of the 2,670 such rests that a product with 10^decimals can reach,
  // none comes from a significand of 53 bits).
  const std::uint64_t rest = high_product << 32 | static_cast<std::uint32_t>(middle_product);
  constexpr std::uint64_t Half = std::uint64_t{1} << 63;
  const bool odd = (decimals == 0 ? integer : shown) & 1;
  if ((rest > Half || (rest == Half && odd)) && ++shown == scale) {
    shown = 0;
    ++integer;
  }
  char* out = text;
  if (integer == 0)
    *out++ = '0';
  else
    out += IntegerDigits(integer, out);
  if (decimals == 0) return out;
  // scale + shown is a 1 and then the decimals with their leading zeros: the point replaces the 1.
  std::to_chars(out, out + ShortDecimals + 1, scale + shown);
  *out = '.';
  return out + 1 + decimals;
}

}  // namespace

int FormatFixed(double value, int decimals, char* text) {
  const TextStart start = WriteSign(value, "inf", "nan", text);
  char* out = start.end;
  if (start.special) return static_cast<int>(out - text);
  decimals = std::clamp(decimals, 0, 18);
  std::uint64_t bits;
  std::memcpy(&bits, &value, sizeof bits);
  bits &= ~(std::uint64_t{1} << 63);
  if (decimals <= ShortDecimals && bits < ShortMagnitudeLimit) {
    out = WriteShortFixed(bits, decimals, out);
    *out = '\0';
    return static_cast<int>(out - text);
  }
  DecimalDigits number;
  RoundedDigits(std::fabs(static_cast<long double>(value)), EveryDigit, decimals, Tie::ToEven, &number);
  if (number.exponent <= 0) *out++ = '0';
  for (int i = 0; i < number.exponent; ++i) *out++ = DigitAt(number, i);
  if (decimals > 0) *out++ = '.';
  for (int i = 0; i < decimals; ++i) *out++ = DigitAt(number, number.exponent + i);
  *out = '\0';
  return static_cast<int>(out - text);
}

// Below SmallestShown the exact digits are the C library's: such magnitudes are rare here, and the
// digit generator's fraction ends there.
int FormatScientific(double value, int decimals, char* text) {
  const TextStart start = WriteSign(value, "INF", "NAN", text);
  char* out = start.end;
  if (start.special) return static_cast<int>(out - text);
  decimals = std::clamp(decimals, 0, 17);
  const long double magnitude = std::fabs(static_cast<long double>(value));
  if (magnitude != 0 && __builtin_isless(magnitude, SmallestShown))
    return static_cast<int>(out - text) + Quietly([&] {
             return std::snprintf(out, ScientificTextSize - (out - text), "%.*E", decimals, static_cast<double>(magnitude));
           });
  DecimalDigits number;
  number.count = 0;
  const int significant = decimals + 1;
  // Enough places after the point that the significant digits end first, from SmallestShown on.
  if (magnitude != 0) RoundedDigits(magnitude, significant, significant + 19, Tie::ToEven, &number);
  const int exponent = magnitude == 0 ? 0 : number.exponent - 1;
  *out++ = DigitAt(number, 0);
  if (decimals > 0) *out++ = '.';
  for (int i = 1; i < significant; ++i) *out++ = DigitAt(number, i);
  *out++ = 'E';
  *out++ = exponent < 0 ? '-' : '+';
  const int shown = std::abs(exponent);
  if (shown >= 100) *out++ = static_cast<char>('0' + shown / 100);
  *out++ = static_cast<char>('0' + shown / 10 % 10);
  *out++ = static_cast<char>('0' + shown % 10);
  *out = '\0';
  return static_cast<int>(out - text);
}

std::string FloatToStrF(long double value, TFloatFormat, int precision, int digits) {
  if (std::isnan(value)) return "NAN";
  if (std::isinf(value)) return std::signbit(value) ? "-INF" : "INF";
  precision = std::clamp(precision, 1, 18);
  digits = std::clamp(digits, 0, 18);
  DecimalDigits rounded;
  RoundedDigits(std::fabs(value), precision, digits, Tie::AwayFromZero, &rounded);
  const std::string point = digits > 0 ? DecimalSeparator : "";
  if (IsZero(rounded)) return "0" + point + std::string(digits, '0');

  std::string text = std::signbit(value) ? "-" : "";
  if (rounded.exponent > precision) {
    int last = rounded.count - 1;
    while (rounded.digits[last] == '0') --last;
    text += rounded.digits[0];
    if (last > 0) text += DecimalSeparator + std::string(rounded.digits + 1, last);
    return text + "E" + std::to_string(rounded.exponent - 1);
  }
  if (rounded.exponent <= 0) text += '0';
  for (int i = 0; i < rounded.exponent; ++i) text += DigitAt(rounded, i);
  text += point;
  for (int i = 0; i < digits; ++i) text += DigitAt(rounded, rounded.exponent + i);
  return text;
}
