// The catalogue of built-in functions. Every table below is indexed by the function number
// (ORDER FUNCTION NUMBER): a new function goes into all of them at the same place.
#include "mathlib/mathlib.h"

extern "C" {
void SinHandler();
void CosHandler();
void SqrtHandler();
void AbsHandler();
void ChsHandler();
void IntHandler();
void ExpHandler();
void Log2Handler();
void Log10Handler();
void LnHandler();
void SgnHandler();
void TanHandler();
void CotHandler();
void SecHandler();
void CscHandler();
void D2rHandler();
void R2dHandler();
void AsinHandler();
void AcosHandler();
void AtanHandler();
void AcscHandler();
void AsecHandler();
void AcotHandler();
void SinhHandler();
void CoshHandler();
void TanhHandler();
void CschHandler();
void SechHandler();
void CothHandler();
void AsinhHandler();
void AcoshHandler();
void AtanhHandler();
void PowrHandler();
void PowHandler();
void FactHandler();
void Atan2Handler();
void HypotHandler();

const char* const FunctionTable[BuiltinFunctionCount + 1] = {
    "sin",    //  0
    "cos",    //  1
    "sqrt",   //  2
    "abs",    //  3
    "chs",    //  4
    "int",    //  5
    "exp",    //  6
    "log2",   //  7
    "log10",  //  8
    "ln",     //  9
    "sgn",    // 10
    "tan",    // 11
    "cot",    // 12
    "sec",    // 13
    "csc",    // 14
    "d2r",    // 15
    "r2d",    // 16
    "asin",   // 17
    "acos",   // 18
    "atan",   // 19
    "acsc",   // 20
    "asec",   // 21
    "acot",   // 22
    "sinh",   // 23
    "cosh",   // 24
    "tanh",   // 25
    "csch",   // 26
    "sech",   // 27
    "coth",   // 28
    "asinh",  // 29
    "acosh",  // 30
    "atanh",  // 31
    "powr",   // 32
    "pow",    // 33
    "fact",   // 34
    "atan2",  // 35
    "hypot",  // 36
    "",
};

const int FunctionArgumentCount[BuiltinFunctionCount] = {
    1,  //  0 sin
    1,  //  1 cos
    1,  //  2 sqrt
    1,  //  3 abs
    1,  //  4 chs
    1,  //  5 int
    1,  //  6 exp
    1,  //  7 log2
    1,  //  8 log10
    1,  //  9 ln
    1,  // 10 sgn
    1,  // 11 tan
    1,  // 12 cot
    1,  // 13 sec
    1,  // 14 csc
    1,  // 15 d2r
    1,  // 16 r2d
    1,  // 17 asin
    1,  // 18 acos
    1,  // 19 atan
    1,  // 20 acsc
    1,  // 21 asec
    1,  // 22 acot
    1,  // 23 sinh
    1,  // 24 cosh
    1,  // 25 tanh
    1,  // 26 csch
    1,  // 27 sech
    1,  // 28 coth
    1,  // 29 asinh
    1,  // 30 acosh
    1,  // 31 atanh
    2,  // 32 powr
    2,  // 33 pow
    1,  // 34 fact
    2,  // 35 atan2
    2,  // 36 hypot
};

const HandlerRoutine HandlerTable[BuiltinFunctionCount] = {
    SinHandler,    //  0
    CosHandler,    //  1
    SqrtHandler,   //  2
    AbsHandler,    //  3
    ChsHandler,    //  4
    IntHandler,    //  5
    ExpHandler,    //  6
    Log2Handler,   //  7
    Log10Handler,  //  8
    LnHandler,     //  9
    SgnHandler,    // 10
    TanHandler,    // 11
    CotHandler,    // 12
    SecHandler,    // 13
    CscHandler,    // 14
    D2rHandler,    // 15
    R2dHandler,    // 16
    AsinHandler,   // 17
    AcosHandler,   // 18
    AtanHandler,   // 19
    AcscHandler,   // 20
    AsecHandler,   // 21
    AcotHandler,   // 22
    SinhHandler,   // 23
    CoshHandler,   // 24
    TanhHandler,   // 25
    CschHandler,   // 26
    SechHandler,   // 27
    CothHandler,   // 28
    AsinhHandler,  // 29
    AcoshHandler,  // 30
    AtanhHandler,  // 31
    PowrHandler,   // 32
    PowHandler,    // 33
    FactHandler,   // 34
    Atan2Handler,  // 35
    HypotHandler,  // 36
};

const unsigned char InlineOpcodeTable[InlineFunctionCount][2] = {
    {0xD9, 0xFE},  // 0 sin    fsin
    {0xD9, 0xFF},  // 1 cos    fcos
    {0xD9, 0xFA},  // 2 sqrt   fsqrt
    {0xD9, 0xE1},  // 3 abs    fabs
    {0xD9, 0xE0},  // 4 chs    fchs
    {0xD9, 0xFC},  // 5 int    frndint
};

const int FpuReserveTable[BuiltinFunctionCount] = {
     0,  //  0 sin
     0,  //  1 cos
     0,  //  2 sqrt
     0,  //  3 abs
     0,  //  4 chs
     0,  //  5 int
     1,  //  6 exp
     1,  //  7 log2
     1,  //  8 log10
     1,  //  9 ln
     0,  // 10 sgn
     1,  // 11 tan
     1,  // 12 cot
     0,  // 13 sec
     0,  // 14 csc
     0,  // 15 d2r
     0,  // 16 r2d
     1,  // 17 asin
     1,  // 18 acos
     1,  // 19 atan
     1,  // 20 acsc
     1,  // 21 asec
     1,  // 22 acot
     1,  // 23 sinh
     1,  // 24 cosh
     1,  // 25 tanh
     1,  // 26 csch
     1,  // 27 sech
     1,  // 28 coth
     1,  // 29 asinh
     1,  // 30 acosh
     1,  // 31 atanh
    -1,  // 32 powr
    -1,  // 33 pow
     1,  // 34 fact
     0,  // 35 atan2
    -2,  // 36 hypot
};

// Entry i is extended function FirstExtendedFunction + i.
const ExternalFunction ExternalFunctionTable[4] = {
    {"gamma",   Gamma},
    {"lngamma", LnGamma},
    {"lorz",    Lorz},
    {"",        nullptr},
};
}
