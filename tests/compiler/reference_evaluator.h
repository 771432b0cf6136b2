// An evaluator of formulas written for the tests, apart from the compiler: a recursive-descent
// parser of the formula language that evaluates as it goes, in long double, with the library's
// functions computed from their mathematical definitions. Run it with x87 exceptions masked.
#pragma once

// A value as the evaluator sees it: exact is computed in long double throughout, rounded is
// rounded to 64 bits after every step. Where they differ much the formula is ill-conditioned.
// risky marks values near a fault, a discontinuity or the edge of the 64-bit range, where the
// compiled code may fault or differ and only has to stay clean.
struct Value {
  long double exact;
  long double rounded;
  bool risky;
};

Value Literal(double value);
Value Negated(const Value& operand);
Value Factorial(const Value& operand);
// Binary operator code 1 to 5 of " +-*/^".
Value Combined(int code, const Value& left, const Value& right);
// Function number function on first (and second, for two-argument functions).
Value Called(int function, const Value& first, const Value& second);

// The outcome for a whole text: valid is false for anything outside the language.
struct Reference {
  bool valid;
  Value value;
};

Reference EvaluateFormula(const char* text);
