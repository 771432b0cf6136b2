#include <gtest/gtest.h>

#include <clocale>
#include <cmath>
#include <cstdlib>
#include <sstream>
#include <string>
#include <vector>

#include "app/main_window.h"
#include "platform/fpu.h"
#include "platform/trace.h"
#include "tests/support/main_window_fixture.h"

namespace {

constexpr double Pi = 3.141592653589793;

class InfiniteLimits : public MainWindowFixture {
 protected:
  // Evaluates as the fixture does, with no box and the result field marked before; returns what
  // the command wrote on standard output: the compiler's trace and the half-line rule's.
  std::string Evaluate(const std::string& lower, const std::string& upper, const std::string& integrand) {
    recorder.boxes.clear();
    Form1->Edit2->value("unchanged");
    FlushTrace();  // an earlier command's lines stay out of the capture
    testing::internal::CaptureStdout();
    MainWindowFixture::Evaluate(lower, upper, integrand);
    FlushTrace();
    std::fflush(stdout);
    return testing::internal::GetCapturedStdout();
  }
};

struct KnownIntegral {
  const char *lower, *upper, *integrand;
  double value;
};

TEST_F(InfiniteLimits, KnownIntegralsToInfinityConverge) {
  const KnownIntegral cases[] = {
      {"0",          "inf",      "exp(-x)",        1},
      {"0",          "inf",      "x*exp(-x)",      1},
      {"-inf",       "inf",      "exp(-(x^2))",    std::sqrt(Pi)},
      {"-inf",       "inf",      "1/(1+x*x)",      Pi},
      {"0",          "\u221E",   "lorz(x)",        Pi / 2},
      {"1",          "+INF",     "1/x^2",          1},
      // Towards -infinity: the mirrored integrand from minus the upper limit.
      {"-inf",       "0",        "exp(x)",         1},
      {"\u2212\u221E", "1",      "exp(x)",         std::exp(1.0)},
      {" -Inf ",     "-1",       "1/x^2",          1},
      {"-inf",       "2*x",      "x*exp(x)",       std::exp(2.0)},  // x is 1 while limits are computed
      {"-inf",       " inf ",    "x*exp(-(x^2))",  0},
      // The half-line rule takes sin far beyond its domain here: the oscillatory rule takes the
      // half line, its frequency found from the integrand's zeros.
      {"0",          "inf",      "sin(x)/x",       Pi / 2},
  };
  for (const KnownIntegral& c : cases) {
    SCOPED_TRACE(std::string(c.lower) + " to " + c.upper + " of " + c.integrand);
    Evaluate(c.lower, c.upper, c.integrand);
    EXPECT_TRUE(recorder.boxes.empty()) << recorder.boxes[0].text;
    EXPECT_NEAR(std::strtod(Form1->Edit2->value(), nullptr), c.value, 1e-13);
    EXPECT_EQ(std::string(Form1->Edit2->tooltip()).rfind("Error estimate ", 0), 0u) << Form1->Edit2->tooltip();
    EXPECT_EQ(Form1->Edit2->textcolor(), FL_FOREGROUND_COLOR);
  }
}

struct Refusal {
  const char *lower, *upper, *integrand;
  const char* box;
};

TEST_F(InfiniteLimits, AnInfinityOnTheWrongSideIsRefusedOtherTextsAsBefore) {
  const Refusal cases[] = {
      {"inf",       "1",            "x",        "Invalid lower integration limit."},
      {"+\u221E",   "inf",          "x",        "Invalid lower integration limit."},
      {"0",         "-inf",         "x",        "Invalid upper integration limit."},
      {"-inf",      "\u2212\u221E", "x",        "Invalid upper integration limit."},
      {"infinity",  "1",            "x",        "'infinity' is not a valid floating point value."},
      {"0",         "infinity",     "x",        "Invalid upper integration limit."},
      {"0",         "- inf",        "x",        "Invalid upper integration limit."},
      {"0",         "1e308*10",     "x",        "Floating point overflow."},
      {"0",         "inf",          "foo(x)",   "Syntax Error!"},
      // Not real anywhere on the half line: no integral.
      {"0",         "inf",          "sqrt(-1-x)", "Invalid floating point operation."},
  };
  for (const Refusal& c : cases) {
    SCOPED_TRACE(std::string(c.lower) + " to " + c.upper + " of " + c.integrand);
    Evaluate(c.lower, c.upper, c.integrand);
    ASSERT_EQ(recorder.boxes.size(), 1u);
    EXPECT_EQ(recorder.boxes[0].text, c.box);
    EXPECT_EQ(Form1->Edit2->value(), std::string("unchanged"));
    EXPECT_EQ(FpuControlWord(), ProgramControlWord);
    EXPECT_EQ(FpuStackDepth(), 0);
  }
}

// The toolkit takes LC_CTYPE from the user's LC_ALL=tr_TR.UTF-8 as it opens the display; there the
// capital letters fold otherwise than in ASCII ("I" is the capital of a dotless "ı"). Each spelling
// in capitals gives what the same spelling in small letters gives.
struct CapitalSpelling {
  const char *lower, *upper;                  // in small letters
  const char *capital_lower, *capital_upper;  // the same in capitals
  const char* integrand;
};

TEST_F(InfiniteLimits, InfinitiesInCapitalsAreReadAsInSmallLettersInATurkishLocale) {
  const CapitalSpelling cases[] = {
      {"0",    "inf", "0",    "INF", "exp(-x)"},
      {"0",    "inf", "0",    "Inf", "exp(-x)"},
      {"-inf", "0",   "-INF", "0",   "exp(x)"},
      {"-inf", "inf", "-INF", "INF", "exp(-(x^2))"},
  };
  const std::string user_locale = std::setlocale(LC_CTYPE, nullptr);
  for (const CapitalSpelling& c : cases) {
    SCOPED_TRACE(std::string(c.capital_lower) + " to " + c.capital_upper + " of " + c.integrand);
    Evaluate(c.lower, c.upper, c.integrand);
    ASSERT_TRUE(recorder.boxes.empty()) << recorder.boxes[0].text;
    const std::string result = Form1->Edit2->value(), tooltip = Form1->Edit2->tooltip();
    if (!std::setlocale(LC_CTYPE, "tr_TR.UTF-8")) GTEST_SKIP() << "no Turkish locale installed";
    Evaluate(c.capital_lower, c.capital_upper, c.integrand);
    std::setlocale(LC_CTYPE, user_locale.c_str());
    EXPECT_TRUE(recorder.boxes.empty()) << recorder.boxes[0].text;
    EXPECT_EQ(Form1->Edit2->value(), result);
    EXPECT_EQ(Form1->Edit2->tooltip(), tooltip);
  }
}

// The lines of text that begin with prefix.
int LinesStartingWith(const std::string& text, const std::string& prefix) {
  std::istringstream in(text);
  int count = 0;
  for (std::string line; std::getline(in, line);) count += line.rfind(prefix, 0) == 0;
  return count;
}

struct TraceCase {
  const char *lower, *upper, *integrand;
  int half_lines;  // calls of the half-line rule: each half line once, its levels settling, no check
};

TEST_F(InfiniteLimits, EachHalfLineWritesItsTraceOneStepLinePerTwoEvaluations) {
  const TraceCase cases[] = {
      {"0",     "1",    "x^2",            0},
      {"0",     "inf",  "exp(-x)",        1},
      {"-inf",  "0",    "exp(x)",         1},
      {"-inf",  "inf",  "exp(-(x^2))",    2},
  };
  for (const TraceCase& c : cases) {
    SCOPED_TRACE(std::string(c.lower) + " to " + c.upper + " of " + c.integrand);
    const std::string trace = Evaluate(c.lower, c.upper, c.integrand);
    ASSERT_TRUE(recorder.boxes.empty());
    EXPECT_EQ(LinesStartingWith(trace, "ehp = 1.362772"), c.half_lines);
    EXPECT_EQ(LinesStartingWith(trace, "ehp = "), c.half_lines);
    EXPECT_GE(LinesStartingWith(trace, "em = "), 2 * c.half_lines);
    // Each half line evaluates its centre, then two abscissas a step, and nothing else.
    const std::string tooltip = Form1->Edit2->tooltip();
    const long evaluations = std::atol(tooltip.substr(tooltip.find(" after ") + 7).c_str());
    if (c.half_lines > 0) {
      EXPECT_EQ(evaluations, c.half_lines + 2 * LinesStartingWith(trace, "xp = "));
    }
  }
}

TEST_F(InfiniteLimits, TheWholeLineSumsTheEvaluationsOfItsHalvesAndTakesTheLargerEstimate) {
  Evaluate("0", "inf", "exp(-(x^2))");
  const std::string right = Form1->Edit2->tooltip();
  Evaluate("-inf", "0", "exp(-(x^2))");
  const std::string left = Form1->Edit2->tooltip();
  EXPECT_EQ(left, right);  // the integrand is even: the mirrored half runs the same abscissas
  Evaluate("-inf", "inf", "exp(-(x^2))");
  const long half = std::atol(right.substr(right.find(" after ") + 7).c_str());
  EXPECT_EQ(Form1->Edit2->tooltip(), right.substr(0, right.find(" after ")) + " after " +
                                         std::to_string(2 * half) + " evaluations\nRead as: exp(-(x^2))");

  // A half that does not converge makes the whole line not converge: no rule decides an integral
  // that diverges at 1.
  Evaluate("0", "inf", "exp(-x)/abs(x-1)");
  const std::string unconverged = Form1->Edit2->tooltip();
  ASSERT_EQ(unconverged.rfind("Did not converge", 0), 0u) << unconverged;
  Evaluate("-inf", "inf", "exp(-abs(x))/abs(x-1)");
  EXPECT_EQ(std::string(Form1->Edit2->tooltip()).rfind("Did not converge", 0), 0u) << Form1->Edit2->tooltip();
  EXPECT_EQ(Form1->Edit2->textcolor(), FL_RED);
}

}  // namespace
