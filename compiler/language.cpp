// The formula language's fixed tables and the lookups over them.
#include "compiler/compiler.h"

#include <cstring>

#include "mathlib/mathlib.h"

// Indexed by status number; the last entry, 6, is also what the emitter returns as TooComplex.
const char* const CompileStatusText[7] = {
    "No error",
    "Syntax error",
    "Unknown variable",
    "Unknown function",
    "Invalid operator",
    "Unmatched parenthesis",
    "FPU overrun, expression too complex",
};

// The empty name ends the lookup, so a new constant goes before it.
const NamedValue ConstantTable[4] = {
    {"Pi",  3.141592653589793},
    {"e",   2.718281828459045},
    {"one", 1.0},
    {"",    0.0},
};

// FindVariable hands out the address of a value field, and the reading tells variables apart by
// that address.
NamedValue VariableTable[6] = {
    {"x",  2.0},
    {"y", -3.0},
    {"z",  0.5},
    {"a",  0.0},
    {"b",  0.0},
    {"",   0.0},
};

double ResultSlot;

//                             " "  +  -  *  /  ^  (  #
const int Precedence[8] = {      0, 1, 1, 2, 2, 3, 0, 0};

namespace {

constexpr int ConstantLookupLimit = 50;
constexpr int NameLookupLimit = 100;
constexpr char OperatorCharacters[8] = {' ', '+', '-', '*', '/', '^', '(', '#'};

const char* NameOf(const NamedValue& entry) { return entry.name; }
const char* NameOf(const char* entry) { return entry; }
const char* NameOf(const ExternalFunction& entry) { return entry.name; }

// Index of name in table, scanning at most limit entries and stopping at the empty name; or -1.
template <class Entry>
int FindEntry(const Entry* table, int limit, const char* name) {
  // The end test runs before the comparison, so an empty name is not found and yields -1. With
  // duplicate names the first entry wins.
  for (int i = 0; i < limit && NameOf(table[i])[0] != '\0'; ++i)
    if (std::strcmp(NameOf(table[i]), name) == 0) return i;
  return -1;
}

}  // namespace

const double* FindConstant(const char* name) {
  int i = FindEntry(ConstantTable, ConstantLookupLimit, name);
  return i < 0 ? nullptr : &ConstantTable[i].value;
}

double* FindVariable(const char* name) {
  int i = FindEntry(VariableTable, NameLookupLimit, name);
  return i < 0 ? nullptr : &VariableTable[i].value;
}

int FindFunction(const char* name) { return FindEntry(FunctionTable, NameLookupLimit, name); }

// Table index 1, "lngamma", becomes function number 257. A miss is tested before the offset is
// added, since 256 + -1 would look like a number.
int FindExternalFunction(const char* name) {
  int i = FindEntry(ExternalFunctionTable, NameLookupLimit, name);
  return i < 0 ? -1 : FirstExtendedFunction + i;
}

// The code also indexes Precedence: '*' gives 3, whose precedence is 2. Space and '(' are found
// too, as 0 and 6, so a result other than -1 need not be a binary operator.
int OperatorIndex(char character) {
  for (int code = 0; code < 8; ++code)
    if (OperatorCharacters[code] == character) return code;
  return -1;
}
