// An evaluator of formulas written for the tests, apart from the compiler: a recursive-descent
// parser of the formula language that evaluates as it goes, in long double, with the library's
// functions computed from their mathematical definitions. Run it with x87 exceptions masked.
#pragma once

// The built-in functions as the catalogue lists them, written out here so that the evaluator and
// the formula generator do not take the names, numbers and argument counts from the tables they
// test: 0 to 36 in number order, then the extended functions 256 to 258.
struct CatalogueEntry {
  const char* name;
  int number;
  int arguments;
};
constexpr int CatalogueSize = 40;
extern const CatalogueEntry Catalogue[CatalogueSize];

// The named constants of the language, with their 64-bit values, and the names of the variables.
struct ConstantEntry {
  const char* name;
  double value;
};
extern const ConstantEntry Constants[3];
extern const char* const VariableNames[5];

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
