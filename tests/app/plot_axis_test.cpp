#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "app/plot_axis.h"
#include "platform/conversions.h"

namespace {

struct AxisCase {
  long double low, high;
  std::vector<std::string> labels;  // with "." for the decimal separator
};

// Across 450 pixels, ticks at least 90 apart: the labels keep 6 digits where they tell the ticks
// apart, and take the further digits that a narrow span needs, no more.
TEST(PlotAxis, TickLabelsTellAdjacentTicksApartWithTheFewestDigits) {
  const AxisCase cases[] = {
      {0,          1,                       {"0", "0.2", "0.4", "0.6", "0.8", "1"}},
      {-3e6,       3e6,                     {"-2e+06", "0", "2e+06"}},
      {1e6,        1e6 + 1,                 {"1000000", "1000000.2", "1000000.4", "1000000.6", "1000000.8",
                                             "1000001"}},
      {1,          1.0000000000000002L,     {"1", "1.00000000000000005", "1.0000000000000001",
                                             "1.00000000000000015", "1.0000000000000002"}},
      {-1e-300L,   1e-300L,                 {"-5e-301", "0", "5e-301"}},
  };
  const std::string saved = DecimalSeparator;
  DecimalSeparator = ".";
  for (const AxisCase& c : cases) {
    SCOPED_TRACE(testing::Message() << c.low << " to " << c.high);
    EXPECT_EQ(TickLabels(NiceTicks(c.low, c.high, 450, 90)), c.labels);
  }
  DecimalSeparator = ",";
  EXPECT_EQ(TickLabels(NiceTicks(0, 1, 450, 90))[1], "0,2");
  DecimalSeparator = saved;
}

}  // namespace
