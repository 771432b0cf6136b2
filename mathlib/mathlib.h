// The built-in functions of the formula language: their catalogue and the x87 routines behind it.
//
// FunctionTable, HandlerTable, FpuReserveTable and (for 0 to 5) InlineOpcodeTable are indexed
// by the same function number: keep them in the catalogue's order (ORDER FUNCTION NUMBER).
#pragma once

extern "C" {

constexpr int BuiltinFunctionCount = 37;     // numbers 0 to 36
constexpr int InlineFunctionCount = 6;       // numbers 0 to 5 are emitted inline
constexpr int FirstExtendedFunction = 256;   // extended functions are 256 + table index
constexpr int PowrFunction = 32;
constexpr int PowFunction = 33;
constexpr int FactFunction = 34;

// A handler routine: operands on the x87 stack, function number in eax, near call; not
// callable from C (see the calling convention in handlers.S).
typedef void (*HandlerRoutine)();

// An extended function: cdecl, one double on the CPU stack, result in st(0).
typedef long double (*ExtendedRoutine)(double);

struct ExternalFunction {
  const char* name;
  ExtendedRoutine routine;
};

// Names of functions 0 to 36, then an empty name.
extern const char* const FunctionTable[BuiltinFunctionCount + 1];
// Argument count of each of functions 0 to 36.
extern const int FunctionArgumentCount[BuiltinFunctionCount];
extern const HandlerRoutine HandlerTable[BuiltinFunctionCount];
extern const unsigned char InlineOpcodeTable[InlineFunctionCount][2];
// Registers a routine needs beyond its operands; 0 or less means none.
extern const int FpuReserveTable[BuiltinFunctionCount];
// "gamma", "lngamma", "lorz", then an entry with an empty name.
extern const ExternalFunction ExternalFunctionTable[4];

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
