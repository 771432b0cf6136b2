// The formula compiler: one formula of the language into x87 machine code, in one pass.
#pragma once

#include <cstdint>

enum CompileStatus {
  NoError = 0,
  SyntaxError = 1,
  UnknownVariable = 2,
  UnknownFunction = 3,
  InvalidOperator = 4,
  UnmatchedParenthesis = 5,
  FpuOverrun = 6,
};

// Fixed text of each status, indexed by the status.
extern const char* const CompileStatusText[7];

constexpr int CodeBufferSize = 500;

// Where compiled code leaves its value.
extern double ResultSlot;

// Compiles text into code, a page from AllocateCodePage (platform/code_memory.h): the page is
// opened for writing during the compilation and sealed again however it ends. Byte 0 is C3 until
// the compilation succeeds, 90 after. *result is zeroed; *position receives the offset of each
// token as it is read. A floating-point fault while folding constants is thrown as EMathError.
CompileStatus CompileExpression(const char* text, unsigned char* code, double* result, int* position);

// Name lookups (case-sensitive).
double* FindConstant(const char* name);
double* FindVariable(const char* name);
int FindFunction(const char* name);
int FindExternalFunction(const char* name);
int OperatorIndex(char character);
