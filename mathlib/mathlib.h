// The built-in functions of the formula language: their catalogue and the x87 routines behind it.
#pragma once

// The catalogue of built-in functions in function-number order, 0 to 36: the one list from which
// the enumeration of their numbers and every table below are generated. An entry is
// F(Id, name, kind, arguments, reserve): the routine is Id##Handler (handlers.S) and the number
// Id##Function. The kind is INLINE(opcode) for a function that compiled code runs as that one
// x87 instruction (these come first, so that the number indexes InlineOpcodeTable), HANDLER for
// one it calls through the HandlerTable; the HandlerTable holds a routine for every number, so
// that folding treats them alike. The reserve is the number of FPU registers that the routine
// needs beyond its operands; 0 or less means none.
//
//  Id       name      kind                arguments  reserve
#define BUILTIN_FUNCTIONS(F)                                  \
  F(Sin,     "sin",    INLINE(0xD9, 0xFE), 1,          0)     \
  F(Cos,     "cos",    INLINE(0xD9, 0xFF), 1,          0)     \
  F(Sqrt,    "sqrt",   INLINE(0xD9, 0xFA), 1,          0)     \
  F(Abs,     "abs",    INLINE(0xD9, 0xE1), 1,          0)     \
  F(Chs,     "chs",    INLINE(0xD9, 0xE0), 1,          0)     \
  F(Int,     "int",    INLINE(0xD9, 0xFC), 1,          0)     \
  F(Exp,     "exp",    HANDLER,            1,          1)     \
  F(Log2,    "log2",   HANDLER,            1,          1)     \
  F(Log10,   "log10",  HANDLER,            1,          1)     \
  F(Ln,      "ln",     HANDLER,            1,          1)     \
  F(Sgn,     "sgn",    HANDLER,            1,          0)     \
  F(Tan,     "tan",    HANDLER,            1,          1)     \
  F(Cot,     "cot",    HANDLER,            1,          1)     \
  F(Sec,     "sec",    HANDLER,            1,          0)     \
  F(Csc,     "csc",    HANDLER,            1,          0)     \
  F(D2r,     "d2r",    HANDLER,            1,          0)     \
  F(R2d,     "r2d",    HANDLER,            1,          0)     \
  F(Asin,    "asin",   HANDLER,            1,          1)     \
  F(Acos,    "acos",   HANDLER,            1,          1)     \
  F(Atan,    "atan",   HANDLER,            1,          1)     \
  F(Acsc,    "acsc",   HANDLER,            1,          1)     \
  F(Asec,    "asec",   HANDLER,            1,          1)     \
  F(Acot,    "acot",   HANDLER,            1,          1)     \
  F(Sinh,    "sinh",   HANDLER,            1,          1)     \
  F(Cosh,    "cosh",   HANDLER,            1,          1)     \
  F(Tanh,    "tanh",   HANDLER,            1,          1)     \
  F(Csch,    "csch",   HANDLER,            1,          1)     \
  F(Sech,    "sech",   HANDLER,            1,          1)     \
  F(Coth,    "coth",   HANDLER,            1,          1)     \
  F(Asinh,   "asinh",  HANDLER,            1,          1)     \
  F(Acosh,   "acosh",  HANDLER,            1,          1)     \
  F(Atanh,   "atanh",  HANDLER,            1,          1)     \
  F(Powr,    "powr",   HANDLER,            2,         -1)     \
  F(Pow,     "pow",    HANDLER,            2,         -1)     \
  F(Fact,    "fact",   HANDLER,            1,          1)     \
  F(Atan2,   "atan2",  HANDLER,            2,          0)     \
  F(Hypot,   "hypot",  HANDLER,            2,         -2)

// The extended functions, numbers 256 and up in this order: F(Id, name); the routine is Id, an
// ExtendedRoutine.
#define EXTENDED_FUNCTIONS(F) \
  F(Gamma,   "gamma")         \
  F(LnGamma, "lngamma")       \
  F(Lorz,    "lorz")

#define MATHLIB_NUMBER(Id, ...) Id##Function,
#define MATHLIB_ONE(...) +1
#define MATHLIB_COUNT_INLINE(Id, name, kind, ...) MATHLIB_INLINE_ONE_##kind
#define MATHLIB_INLINE_ONE_INLINE(first, second) +1
#define MATHLIB_INLINE_ONE_HANDLER

extern "C" {

enum FunctionNumber { BUILTIN_FUNCTIONS(MATHLIB_NUMBER) };
constexpr int BuiltinFunctionCount = 0 BUILTIN_FUNCTIONS(MATHLIB_ONE);
constexpr int InlineFunctionCount = 0 BUILTIN_FUNCTIONS(MATHLIB_COUNT_INLINE);
constexpr int FirstExtendedFunction = 256;  // extended functions are 256 + table index
constexpr int ExtendedFunctionCount = 0 EXTENDED_FUNCTIONS(MATHLIB_ONE);

// A handler routine: operands on the x87 stack, function number in eax, near call; not
// callable from C (see the calling convention in handlers.S).
typedef void (*HandlerRoutine)();

// An extended function: cdecl, one double on the CPU stack, result in st(0).
typedef long double (*ExtendedRoutine)(double);
constexpr int ExtendedFunctionArguments = 1;

struct ExternalFunction {
  const char* name;
  ExtendedRoutine routine;
};

// Generated from BUILTIN_FUNCTIONS, indexed by function number.
// Names, then an empty name.
extern const char* const FunctionTable[BuiltinFunctionCount + 1];
extern const int FunctionArgumentCount[BuiltinFunctionCount];
extern const HandlerRoutine HandlerTable[BuiltinFunctionCount];
extern const unsigned char InlineOpcodeTable[InlineFunctionCount][2];
extern const int FpuReserveTable[BuiltinFunctionCount];
// Generated from EXTENDED_FUNCTIONS, then an entry with an empty name.
extern const ExternalFunction ExternalFunctionTable[ExtendedFunctionCount + 1];

// Arguments that function number function (0 to 36, or 256 and up) takes.
int ArgumentCount(int function);

// Compile-time entries: run HandlerTable routine number on x, or on q = st(0), p = st(1).
long double EvalHandler1(int number, double x);
long double EvalHandler2(int number, double p, double q);
// Gamma(x + 1), the same value as the handler fact.
long double ConstFactorial(double x);

// The extended functions 256, 257 and 258.
long double Gamma(double x);
long double LnGamma(double x);
long double Lorz(double x);
}

#undef MATHLIB_NUMBER
#undef MATHLIB_ONE
#undef MATHLIB_COUNT_INLINE
#undef MATHLIB_INLINE_ONE_INLINE
#undef MATHLIB_INLINE_ONE_HANDLER
