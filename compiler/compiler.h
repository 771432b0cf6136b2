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
constexpr int ConstantPoolSize = 100;
constexpr int TempPoolSize = 100;

// Where compiled code leaves its value.
extern double ResultSlot;

// Literals and named constants of the formula compiled last, in reading order; compiled code
// reads them from here, so it is valid only until the next compilation.
extern double ConstantPool[ConstantPoolSize];
// Call arguments that compiled code spills while it computes the next argument.
extern double TempPool[TempPoolSize];

// An entry of the constant or variable table. A variable's value is the slot that compiled code
// reads each time it runs, so it keeps its address for the life of the process.
struct NamedValue {
  const char* name;
  double value;
};

// "Pi", "e", "one", then an entry with an empty name.
extern const NamedValue ConstantTable[4];
// "x", "y", "z", "a", "b", then an entry with an empty name.
extern NamedValue VariableTable[6];

// Operator codes: positions in " +-*/^(#", and the pending unary minus.
enum OperatorCode {
  BottomMarker = 0,
  AddOperator = 1,
  SubtractOperator = 2,
  MultiplyOperator = 3,
  DivideOperator = 4,
  PowerOperator = 5,
  GroupMarker = 6,
  CallMarker = 7,
  PendingNegation = 36,
};

// Indexed by operator code 0 to 7.
extern const int Precedence[8];
constexpr int PowerPrecedence = 3;

// Compiles text into code, a writable buffer of CodeBufferSize bytes. Byte 0 is C3 until the
// compilation succeeds, 90 after. *result is zeroed; *position receives the offset of each token
// as it is read. A floating-point fault while folding constants traps as one in compiled code
// does: it reaches the caller's fault guard, with byte 0 still C3.
CompileStatus CompileExpression(const char* text, unsigned char* code, double* result, int* position);

// Where the compiler hands its trace lines ("kidx = ...\n" at the end of the text, "cidx = ...\n"
// after success), each of length bytes with its "\n". Unset, the lines are dropped; the program
// sends them to standard output.
extern void (*CompilerTrace)(const char* line, int length);

// What the compiler reads and reduces, step by step, for a record of how it read a formula:
// every operand as typed and every reduction in the order the compiler makes it.
enum ReadingStepKind {
  OperandStep,         // text: a literal or a constant's or variable's name, as typed
  CallOpenStep,        // text: a function's name; its arguments follow
  CallCloseStep,       // count: the call's arguments, the last count operands
  ReadFactorialStep,   // a "!" applied to the operand being read (a literal, name or folded call)
  ReadNegationStep,    // a pending unary minus applied to the operand being read
  GroupFactorialStep,  // a "!" applied to a closed group or call
  GroupNegationStep,   // a pending unary minus applied to a closed group or call
  BinaryStep,          // code: the binary operator reduced, on the last two operands
};

struct ReadingStep {
  ReadingStepKind kind;
  const char* text;  // OperandStep and CallOpenStep: the text as typed, length bytes
  int length;
  int code;   // BinaryStep: the operator; CallCloseStep: 1 when the call was folded
  int count;  // CallCloseStep
};

// Where the compiler hands each reading step: take gets the hook's context with each; with no
// take, nothing is recorded.
struct ReadingHook {
  void (*take)(void* context, const ReadingStep& step);
  void* context;
};

extern ReadingHook CompilerReading;

// The characters that separate tokens: blank, tab, line feed, vertical tab, form feed, carriage
// return.
bool IsWhiteSpace(char c);

// Name lookups (case-sensitive).
const double* FindConstant(const char* name);
double* FindVariable(const char* name);
int FindFunction(const char* name);
int FindExternalFunction(const char* name);
int OperatorIndex(char character);
