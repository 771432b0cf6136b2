// Limit texts that stand for an infinite limit rather than for a formula.
#pragma once

// +1 when text spells +infinity ("inf", "+inf", "∞", "+∞"), -1 when it spells -infinity
// ("-inf", "−inf", "-∞", "−∞"), 0 for every other text. Letters in any case; before and after,
// the white space that a formula allows between its tokens; "−" is the minus sign U+2212.
int InfinityOfLimitText(const char* text);
