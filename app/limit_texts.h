// Limit texts that stand for an infinite limit rather than for a formula.
#pragma once

#include <string>

// +1 when text spells +infinity ("inf", "+inf", "∞", "+∞"), -1 when it spells -infinity
// ("-inf", "−inf", "-∞", "−∞"), 0 for every other text. Letters in any case; before and after,
// the white space that a formula allows between its tokens; "−" is the minus sign U+2212.
int InfinityOfLimitText(const char* text);

// The text of a limit field as the compiler is to read it. Formulas write decimals with the
// point; a user whose notation has another separator types a limit as a number in it ("0,5"): a
// text that passes the number check comes with that separator turned into the point, every
// other text as it is.
std::string LimitFormulaText(const char* text);
