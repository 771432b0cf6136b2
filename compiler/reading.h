// The formula as the compiler read it, fully parenthesised ("exp(-x^2)" reads as
// "exp((-x)^2)"), put together from the compiler's own reading steps (CompilerReading), so that
// it shows how the compiler grouped the text and not how another parser would. Compiled again,
// the reading gives the same code as the formula.
//
// Everything is held in fixed buffers: the steps arrive while a compilation runs under the
// fault guard, which may skip its frames.
#pragma once

#include <cstddef>

#include "compiler/compiler.h"

// The longest reading kept, with its NUL: a 199-character formula reads as at most about 700.
constexpr std::size_t ReadingSize = 2048;

// Forgets the reading so far; the next compilation's steps make a new one.
void StartReading();

// The hook to set as CompilerReading.
void RecordReadingStep(const ReadingStep& step);

// The reading of the formula compiled since StartReading, once that compilation succeeded; null
// when its steps did not make one whole formula or did not fit ReadingSize.
const char* FormulaAsRead();

// Whether the formula compiled since StartReading names the variable name among its operands;
// true when there is no reading to tell.
bool FormulaReadsVariable(const char* name);
