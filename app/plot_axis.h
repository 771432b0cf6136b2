// The ticks on the Plot window's axes and their labels.
#pragma once

#include <string>
#include <vector>

// Ticks at k * step for k from first to last: round values 1, 2 or 5 times a power of ten
// apart, about spacing pixels apart or more over pixels.
struct Ticks {
  long long first, last;
  long double step;
};

Ticks NiceTicks(long double low, long double high, int pixels, int spacing);

// The labels of the ticks, first to last, in the shortest "%g" form of at least 6 significant
// digits that tells every tick from its neighbours (up to the 21 that any two extended values
// need), with the decimal separator.
std::vector<std::string> TickLabels(const Ticks& ticks);
