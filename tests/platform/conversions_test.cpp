#include "platform/conversions.h"

#include <gtest/gtest.h>

#include <clocale>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <limits>
#include <random>
#include <vector>

#include "platform/errors.h"
#include "platform/fpu.h"
#include "tests/platform/float_to_str_reference.h"

namespace {

// Runs each test with the given separator and puts the user's back afterwards.
class WithSeparator : public ::testing::Test {
 protected:
  void Use(const char* separator) { DecimalSeparator = separator; }
  void TearDown() override { DecimalSeparator = UserDecimalSeparator(); }
};

struct Conversion {
  const char* text;
  long double value;
};

const Conversion accepted_with_point[] = {
    {"0", 0.0L},
    {"1", 1.0L},
    {"  1.5  ", 1.5L},
    {"+2", 2.0L},
    {"-2.5e-3", -2.5e-3L},
    {"2e-1", 0.2L},
    {"2E+1", 20.0L},
    {".5", 0.5L},
    {"5.", 5.0L},
    {".", 0.0L},  // the separator alone counts as the mantissa
    {"-.", -0.0L},
    {"007", 7.0L},
    {"1e4932", 1e4932L},  // within the extended range
    {"-1e4932", -1e4932L},
    {"1e-5000", 0.0L},  // below the range: underflows to zero, which is no error
    {"0.1", 0.1L},
};

const char* const refused_with_point[] = {
    "", " ", "Pi", "1/2", "(1)", "--1", "+-1", "- 1", "1e", "1e+", "e5", "E5", "1 2", "1,5",
    "\t1", "1\t", "1e5000", "-1e5000", "1e99999999999999999999", "0x10", "inf", "nan", "1.5.",
    "1.5e2.5", "x", "1d",
};

TEST_F(WithSeparator, StrToFloatAcceptsPlainNumbers) {
  Use(".");
  for (const Conversion& c : accepted_with_point) {
    SCOPED_TRACE(c.text);
    long double value = StrToFloat(c.text);
    EXPECT_EQ(value, c.value);
    EXPECT_EQ(std::signbit(value), std::signbit(c.value));
  }
}

TEST_F(WithSeparator, StrToFloatRefusesEverythingElseQuotingTheTextAsTyped) {
  Use(".");
  for (const char* text : refused_with_point) {
    SCOPED_TRACE(text);
    try {
      StrToFloat(text);
      ADD_FAILURE() << "accepted";
    } catch (const EConvertError& error) {
      EXPECT_EQ(std::string(error.what()), "'" + std::string(text) + "' is not a valid floating point value");
    }
  }
}

TEST_F(WithSeparator, StrToFloatWithCommaRefusesThePoint) {
  Use(",");
  EXPECT_EQ(StrToFloat("0,5"), 0.5L);
  EXPECT_EQ(StrToFloat(" -1,25E1 "), -12.5L);
  EXPECT_EQ(StrToFloat("5e-1"), 0.5L);
  EXPECT_THROW(StrToFloat("0.5"), EConvertError);
  EXPECT_THROW(StrToFloat("1,5,"), EConvertError);
}

TEST(StrToFloat, RangeRejectionLeavesNoFpuFlagBehind) {
  FpuFault fault = RunGuarded(
      [](void*) {
        EXPECT_THROW(StrToFloat("1e5000"), EConvertError);
        __asm__ volatile("fwait");
      },
      nullptr);
  EXPECT_EQ(fault, NoFpuFault);
  EXPECT_EQ(FpuControlWord(), ProgramControlWord);
}

struct Formatting {
  double value;
  const char* text;
};

const Formatting fixed_15_14[] = {
    {1.0 / 3, "0.33333333333333"},
    {2.0 / 3, "0.66666666666667"},
    {-1.0 / 3, "-0.33333333333333"},
    {1000.0 / 3, "333.33333333333300"},
    {-0.25, "-0.25000000000000"},
    {1e14, "100000000000000.00000000000000"},
    {999999999999999.0, "999999999999999.00000000000000"},
    {999999999999999.9, "1E15"},
    {1e15, "1E15"},
    {2.5e15, "2.5E15"},
    {1e20, "1E20"},
    {123456789012345678.0, "1.23456789012346E17"},
    {1.7976931348623157e308, "1.79769313486232E308"},
    {0.0, "0.00000000000000"},
    {-0.0, "0.00000000000000"},
    {4.9e-15, "0.00000000000000"},
    {-4.9e-15, "0.00000000000000"},
    {5e-15, "0.00000000000000"},  // the double lies just below 5e-15
    {6e-15, "0.00000000000001"},
    {-6e-15, "-0.00000000000001"},
    {1e-300, "0.00000000000000"},
    {0x1p-15, "0.00003051757813"},  // 0.000030517578125 exactly: the tie goes away from zero
    {-0x1p-15, "-0.00003051757813"},
    {0x1.fffffffffffffp-16, "0.00003051757812"},  // just below that tie
    {1000000000000005.0, "1.00000000000001E15"},  // a tie at the fifteenth digit
    {0.5, "0.50000000000000"},
    {3.14159265358979311, "3.14159265358979"},
    {std::numeric_limits<double>::infinity(), "INF"},
    {-std::numeric_limits<double>::infinity(), "-INF"},
    {std::numeric_limits<double>::quiet_NaN(), "NAN"},
};

TEST_F(WithSeparator, FloatToStrFFixedRoundsTheExactValueHalfAwayFromZero) {
  Use(".");
  for (const Formatting& f : fixed_15_14) {
    SCOPED_TRACE(f.text);
    EXPECT_EQ(FloatToStrF(f.value, ffFixed, 15, 14), f.text);
  }
  EXPECT_EQ(FpuControlWord(), ProgramControlWord);
}

TEST_F(WithSeparator, FloatToStrFWritesTheUsersSeparator) {
  Use(",");
  EXPECT_EQ(FloatToStrF(1.0 / 3, ffFixed, 15, 14), "0,33333333333333");
  EXPECT_EQ(FloatToStrF(0.0, ffFixed, 15, 14), "0,00000000000000");
  EXPECT_EQ(FloatToStrF(2.5e15, ffFixed, 15, 14), "2,5E15");
  EXPECT_EQ(FloatToStrF(1e20, ffFixed, 15, 14), "1E20");
}

TEST_F(WithSeparator, FloatToStrFHonoursOtherPrecisionsAndDigits) {
  Use(".");
  EXPECT_EQ(FloatToStrF(2.0 / 3, ffFixed, 3, 14), "0.66700000000000");
  EXPECT_EQ(FloatToStrF(1234.5, ffFixed, 15, 0), "1235");
  EXPECT_EQ(FloatToStrF(1234.5, ffFixed, 3, 2), "1.23E3");
  EXPECT_EQ(FloatToStrF(0.5, ffFixed, 15, 0), "1");
  EXPECT_EQ(FloatToStrF(0.49, ffFixed, 15, 0), "0");
  EXPECT_EQ(FloatToStrF(1.0e-18L, ffFixed, 18, 18), "0.000000000000000001");
}

// Values where a faster formatting could part from the exact expansion: ties and near-ties at
// the kept digit, carries through nines, the borders of the integer part's 64 bits, the smallest
// magnitude that keeps a digit, and the ends of the extended range.
const long double formatting_edges[] = {
    0.5L, 0.25L, 0.125L, 0x1p-15L, 0x1.fffffffffffffp-16L, 1.0L / 3, 2.0L / 3, 0.05L, 0.95L,
    9.5L, 99.5L, 0.999999999999995L, 0.9999999999999950000001L, 999999999999999.5L,
    9999999999999999999.0L, 0x1p63L, 0x1p64L - 1, 0x1p64L, 0x1p64L + 0x1p11L, 0x1.8p64L, 1e19L,
    1e20L, 123456789012345678.0L, 1e-19L, 1.0000000000000000001e-19L, 0x1p-64L, 0x1p-63L,
    5e-15L, 4.9999999999999999e-15L, 5e-19L, 4.5e-19L, 0.5e-18L, 1e-18L, 1e-14L,
    0x1.fffffffffffffffep-1L, 0x1p-1L + 0x1p-64L, 1.5L, 2.5L, 1000000000000005.0L,
    3.14159265358979323846L, std::numeric_limits<long double>::min(),
    std::numeric_limits<long double>::denorm_min(), std::numeric_limits<double>::max(), 0.0L,
};

// The ends of the extended range, whose whole expansion takes the model milliseconds to print:
// tried in every precision, in one count of decimals (which exponent notation ignores).
const long double huge_edges[] = {std::numeric_limits<long double>::max(), 1e4932L, 0x1p16383L};

TEST_F(WithSeparator, FloatToStrFMatchesTheExactExpansionOnTheEdges) {
  Use(".");
  for (long double edge : formatting_edges)
    for (long double value : {edge, -edge})
      for (int precision = 1; precision <= 18; ++precision)
        for (int digits = 0; digits <= 18; ++digits)
          ASSERT_EQ(FloatToStrF(value, ffFixed, precision, digits), ReferenceFloatToStrF(value, precision, digits))
              << "value " << std::hexfloat << value << ", precision " << precision << ", digits " << digits;
  for (long double value : huge_edges)
    for (int precision = 1; precision <= 18; ++precision)
      ASSERT_EQ(FloatToStrF(-value, ffFixed, precision, 14), ReferenceFloatToStrF(-value, precision, 14))
          << "value " << std::hexfloat << value << ", precision " << precision;
  EXPECT_EQ(FpuControlWord(), ProgramControlWord);
}

// A random significand with its top bit set, times 2^exponent.
long double Scaled(std::mt19937_64& random, int exponent) {
  return std::ldexp(static_cast<long double>(random() | (std::uint64_t{1} << 63)), exponent - 63);
}

// One random value of the kinds the window shows: mostly magnitudes around the shown digits with
// a full 64-bit significand, the same rounded to doubles, many exact binary fractions (which end
// in a tie at some decimal), and a few up to 1e330.
long double RandomValue(std::mt19937_64& random) {
  const long double sign = random() & 1 ? -1.0L : 1.0L;
  const int kind = static_cast<int>(random() % 64);
  const int exponent = static_cast<int>(random() % 150) - 75;
  if (kind == 0) return sign * Scaled(random, static_cast<int>(random() % 1100));
  if (kind < 16) {
    const long double numerator = static_cast<long double>(random() % (1 << 20));
    return sign * std::ldexp(numerator, -static_cast<int>(random() % 40));
  }
  if (kind < 32) return sign * static_cast<double>(Scaled(random, exponent));
  return sign * Scaled(random, exponent);
}

TEST_F(WithSeparator, FloatToStrFMatchesTheExactExpansionOnAMillionRandomValues) {
  Use(".");
  std::mt19937_64 random(20261222);
  int mismatches = 0;
  for (int i = 0; i < 1000000 && mismatches < 10; ++i) {
    const long double value = RandomValue(random);
    // Half of them in the window's format, the rest in any.
    const bool window_format = i % 2 == 0;
    const int precision = window_format ? 15 : 1 + static_cast<int>(random() % 18);
    const int digits = window_format ? 14 : static_cast<int>(random() % 19);
    const std::string expected = ReferenceFloatToStrF(value, precision, digits);
    const std::string text = FloatToStrF(value, ffFixed, precision, digits);
    if (text == expected) continue;
    ++mismatches;
    ADD_FAILURE() << "value " << std::hexfloat << value << ", precision " << precision << ", digits " << digits
                  << ": " << text << " instead of " << expected;
  }
  EXPECT_EQ(FpuControlWord(), ProgramControlWord);
}

// What the C library's printf writes for value with format ("%.*f" or "%.*E"), which FormatFixed
// and FormatScientific follow.
std::string Printed(const char* format, double value, int decimals) {
  char text[FixedTextSize];
  Quietly([&] { return std::snprintf(text, sizeof text, format, decimals, value); });
  return text;
}

std::string Formatted(int (*format)(double, int, char*), double value, int decimals) {
  char text[FixedTextSize];
  const int length = format(value, decimals, text);
  EXPECT_EQ(length, static_cast<int>(std::strlen(text)));
  return text;
}

std::string PrintfFixed(double value, int decimals) { return Printed("%.*f", value, decimals); }
std::string FormattedFixed(double value, int decimals) { return Formatted(FormatFixed, value, decimals); }

// Where a fixed-point formatting can part from printf: ties at the sixth decimal (0.0078125 is
// one exactly, and goes to even), near-ties, carries through nines into a new integer digit,
// what rounds to zero with its sign kept, the borders of 32 and 64 bits, the largest and the
// smallest doubles, where the fraction's bits begin to reach past 64 and past 96 of fixed point
// (2^-12, 2^-44), halves at the integer around 2^52, and the special values.
const double printf_edges[] = {
    0.0, 0.0078125, 0.0234375, 0x1p-7 + 0x1p-52, 0x1p-7 - 0x1p-59, 2.5, 0.5, 1.5, 0.0000005, 0.00000049999999999999,
    0.0000015, 0.9999995, 9.9999995, 999999.9999995, 0.999999, 1e-7, 4.9e-324, 2.2250738585072014e-308,
    0x1.fffffffffffffp-1, 4294967295.0, 4294967296.0, 4294967296.5, 999999999.9999996, 1e9, 1e18,
    9223372036854775807.0, 0x1p64 - 2048, 0x1p64, 0x1p64 + 4096, 1e19, 1e20, 1e22, 1e23, 1e300,
    1.7976931348623157e308, 1.362772, 1.0 / 3, 3.14159265358979311, 123456.7890625, 0x1p-12,
    0x1.fffffffffffffp-13, 0x1.0000000000001p-12, 0x1p-44, 0x1.fffffffffffffp-45, 4503599627370496.5,
    4503599627370497.5, 0x1p53 - 1, std::numeric_limits<double>::infinity(),
    std::numeric_limits<double>::quiet_NaN(),
};

TEST(FormatFixed, WritesWhatPrintfWritesOnTheEdges) {
  for (double edge : printf_edges)
    for (double value : {edge, -edge})
      for (int decimals : {6, 0, 1, 9, 10, 14, 18})
        ASSERT_EQ(FormattedFixed(value, decimals), PrintfFixed(value, decimals))
            << "value " << std::hexfloat << value << ", decimals " << decimals;
  EXPECT_EQ(FormattedFixed(-0.0, 6), "-0.000000");
  EXPECT_EQ(FormattedFixed(-std::numeric_limits<double>::infinity(), 6), "-inf");
  EXPECT_EQ(FormattedFixed(-std::numeric_limits<double>::quiet_NaN(), 6), "-nan");
  EXPECT_EQ(FpuControlWord(), ProgramControlWord);
}

// A random double: half of them any bit pattern (every magnitude from the subnormals to the
// largest, quiet NaNs and infinities among them; a signalling NaN would fault as it is loaded,
// and no arithmetic makes one), the rest where the six decimals matter: a random
// significand around the decimals up to 2^64, and exact binary fractions, which end in a tie at
// some place.
double RandomDouble(std::mt19937_64& random) {
  const int kind = static_cast<int>(random() % 4);
  if (kind < 2) {
    std::uint64_t bits = random();
    if ((bits >> 52 & 0x7FF) == 0x7FF) bits |= std::uint64_t{1} << 51;
    double value;
    std::memcpy(&value, &bits, sizeof value);
    return value;
  }
  const double sign = random() & 1 ? -1.0 : 1.0;
  if (kind == 2) return sign * std::ldexp(static_cast<double>(random() >> 11), static_cast<int>(random() % 112) - 100);
  return sign * std::ldexp(static_cast<double>(random() % (1 << 24)), -static_cast<int>(random() % 30));
}

// A tie of the sixth decimal (an odd multiple of 2^-7) or of the integer (an odd multiple of
// 2^-1), of any magnitude up to 2^52, or a neighbour of it up to three ulps away: where a
// rounding that misses ties to even, or the bits beyond the kept ones, parts from printf.
double NearTie(std::mt19937_64& random) {
  const double sign = random() & 1 ? -1.0 : 1.0;
  const int place = random() & 2 ? 7 : 1;
  const std::uint64_t odd = random() >> (11 + random() % 53) | 1;
  double value = sign * std::ldexp(static_cast<double>(odd), -place);
  for (int step = static_cast<int>(random() % 7) - 3; step != 0; step += step < 0 ? 1 : -1)
    value = std::nextafter(value, step < 0 ? 0.0 : 2 * value);
  return value;
}

// format's text against printf's on count values that draw makes: with usual decimals, and every
// eighth value with any count of them up to most.
void ExpectPrintfsTextOnRandomDoubles(const char* printf_format, int (*format)(double, int, char*), int usual,
                                      int most, unsigned seed, double (*draw)(std::mt19937_64&) = RandomDouble,
                                      int count = 1000000) {
  std::mt19937_64 random(seed);
  int mismatches = 0;
  for (int i = 0; i < count && mismatches < 10; ++i) {
    const double value = draw(random);
    const int decimals = i % 8 == 0 ? static_cast<int>(random() % (most + 1)) : usual;
    const std::string expected = Printed(printf_format, value, decimals);
    const std::string text = Formatted(format, value, decimals);
    if (text == expected) continue;
    ++mismatches;
    ADD_FAILURE() << "value " << std::hexfloat << value << ", decimals " << decimals << ": " << text << " instead of "
                  << expected;
  }
  EXPECT_EQ(FpuControlWord(), ProgramControlWord);
}

// Six decimals as the trace writes them.
TEST(FormatFixed, WritesWhatPrintfWritesOnAMillionRandomDoubles) {
  ExpectPrintfsTextOnRandomDoubles("%.*f", FormatFixed, 6, 18, 20261225);
}

TEST(FormatFixed, WritesWhatPrintfWritesOnTwoMillionTiesAndTheirNeighbours) {
  ExpectPrintfsTextOnRandomDoubles("%.*f", FormatFixed, 6, 18, 20270104, NearTie, 2000000);
}

std::string PrintfScientific(double value, int decimals) { return Printed("%.*E", value, decimals); }
std::string FormattedScientific(double value, int decimals) { return Formatted(FormatScientific, value, decimals); }

// The edges of the fixed format, and where the exponent changes: 9.95 rounds to 1.0E+01 at one
// decimal, 0.125 is a tie that goes to even, and the smallest magnitudes take the C library's
// digits.
TEST(FormatScientific, WritesWhatPrintfWritesOnTheEdges) {
  for (double edge : printf_edges)
    for (double value : {edge, -edge, edge * 1e-12, 9.95, 0.125, 1e-19, 9.9999999999999998e-20, 1e100})
      for (int decimals : {1, 0, 2, 14, 17})
        ASSERT_EQ(FormattedScientific(value, decimals), PrintfScientific(value, decimals))
            << "value " << std::hexfloat << value << ", decimals " << decimals;
  EXPECT_EQ(FpuControlWord(), ProgramControlWord);
}

// One decimal as the error estimate shows it.
TEST(FormatScientific, WritesWhatPrintfWritesOnAMillionRandomDoubles) {
  ExpectPrintfsTextOnRandomDoubles("%.*E", FormatScientific, 1, 17, 20261226);
}

// Switches the environment's locale for one test, never the process locale.
class WithEnvironmentLocale : public ::testing::Test {
 protected:
  void SetUp() override {
    const char* current = std::getenv("LC_ALL");
    had_value_ = current != nullptr;
    if (had_value_) saved_ = current;
  }
  void Select(const char* name) { setenv("LC_ALL", name, 1); }
  void TearDown() override {
    if (had_value_) setenv("LC_ALL", saved_.c_str(), 1);
    else unsetenv("LC_ALL");
  }

 private:
  bool had_value_ = false;
  std::string saved_;
};

TEST_F(WithEnvironmentLocale, SeparatorComesFromTheUsersNumericLocale) {
  Select("de_DE.UTF-8");
  EXPECT_EQ(UserDecimalSeparator(), ",");
  Select("C");
  EXPECT_EQ(UserDecimalSeparator(), ".");
  Select("no_such_locale");
  EXPECT_EQ(UserDecimalSeparator(), ".");
  EXPECT_STREQ(std::setlocale(LC_NUMERIC, nullptr), "C");
}

}  // namespace
