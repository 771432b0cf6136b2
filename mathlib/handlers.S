// The handler routines of the built-in functions 0 to 36 (fact, 34, is in special.S).
//
// Calling convention, as compiled code uses it: the operands are on the x87 stack (first argument
// in st0, second in st1), eax holds the function number, and the routine is reached by
// `call [HandlerTable + eax*4]`. A routine pops its operands and leaves exactly one result in st0;
// values below the operands stay untouched, and above them it uses at most the registers of its
// FpuReserveTable entry. It returns with a plain near ret, leaves the CPU stack and the control
// word as it found them and changes nothing but eax, ecx and the flags. Compiled code keeps no C
// stack alignment, so nothing here calls C or C++ code. Scratch storage is static: the routines
// are not reentrant.
#include "mathlib/routines.h"

        .intel_syntax noprefix

        .section .rodata
        .balign 8
        .globl One, Half
        .hidden One, Half
One:                    .quad 0x3FF0000000000000        // 1.0
Half:                   .quad 0x3FE0000000000000        // 0.5
DegreesToRadians:       .quad 0x3F91DF46A2529D39        // pi / 180
RadiansToDegrees:       .quad 0x404CA5DC1A63C1F7        // 180 / pi
QuietNaN:               .quad 0x7FFC000000000000

        .bss
        .balign 8
HandlerControlWords:    .space 4        // saved and working control word of PowerOfTwoStep
TanhExp:                .space 8        // e^x rounded to 64 bits, for tanh and coth
PowAbsBase:             .space 8        // |base| of pow with a negative base
PowRoundedExponent:     .space 2        // its exponent rounded to an integer
        .balign 4
ArgumentCopy:           .space 10       // the operand in 80 bits, for its exponent

        .text

// fsin, fcos and fptan leave an operand of magnitude 2^63 or more unreduced and set C2. The
// routines of tan, cot, sec and csc then give the quiet NaN.
.macro jump_if_unreduced target
        fnstsw  ax
        test    ah, 0x04
        jnz     \target
.endm

// With ecx the data base: jumps to target if |st0| < 2^(biased_exponent - 3FFF). It reads the
// exponent field of st0, so a NaN (exponent 7FFF) takes no fault and does not jump. One register.
.macro jump_if_magnitude_below biased_exponent, target
        fld     st(0)
        fstp    tbyte ptr DATA(ArgumentCopy)
        mov     ax, word ptr DATA(ArgumentCopy + 8)
        and     ax, 0x7FFF
        cmp     ax, \biased_exponent
        jb      \target
.endm
QuarterExponent = 0x3FFD                        // |x| below 1/4
EighthExponent = 0x3FFC                         // |x| below 1/8

// Returns in ecx the address that follows the call; LOAD_DATA_BASE turns it into the GOT.
        .globl DataBaseThunk
        .hidden DataBaseThunk
DataBaseThunk:
        mov     ecx, [esp]
        ret

// st0 = t  ->  st0 = 2^t. eax points at two control-word slots (saved, working), ecx is the data
// base; both are kept. One register above t at the peak. Shared by exp, pow, powr, fact, gamma.
        .globl PowerOfTwoStep
        .hidden PowerOfTwoStep
PowerOfTwoStep:
        fnstcw  word ptr [eax]
        fnstcw  word ptr [eax + 2]
        and     word ptr [eax + 2], 0xF3FF      // rounding field ...
        or      word ptr [eax + 2], 0x0400      // ... toward minus infinity: frndint gives floor
        fldcw   word ptr [eax + 2]
        fld     st(0)
        frndint                                 // st0 = i = floor(t), st1 = t
        fldcw   word ptr [eax]
        fsub    st(1), st                       // st1 = f = t - i in [0, 1)
        fxch
        f2xm1
        fadd    qword ptr DATA(One)             // st0 = 2^f, st1 = i
        fscale
        fxch
        fstp    st(0)
        ret

// 0 sin: st0 = x  ->  st0 = sin x; an operand of magnitude 2^63 or more stays as it is, as the
// inline fsin leaves it
        .globl SinHandler
        .hidden SinHandler
SinHandler:
        fsin
        ret

// 1 cos: st0 = x  ->  st0 = cos x; from 2^63 on the operand itself, as the inline fcos leaves it
        .globl CosHandler
        .hidden CosHandler
CosHandler:
        fcos
        ret

// st0 = operand that fptan, fsin or fcos left as it was  ->  st0 = quiet NaN, nothing raised
ReplaceUnreducedByNaN:
        fstp    st(0)
        LOAD_DATA_BASE
        fld     qword ptr DATA(QuietNaN)
        ret

// 2 sqrt: st0 = x  ->  st0 = sqrt x
        .globl SqrtHandler
        .hidden SqrtHandler
SqrtHandler:
        fsqrt
        ret

// 3 abs: st0 = x  ->  st0 = |x|
        .globl AbsHandler
        .hidden AbsHandler
AbsHandler:
        fabs
        ret

// 4 chs: st0 = x  ->  st0 = -x
        .globl ChsHandler
        .hidden ChsHandler
ChsHandler:
        fchs
        ret

// 5 int: st0 = x  ->  st0 = x rounded under the rounding mode in force (ties to even)
        .globl IntHandler
        .hidden IntHandler
IntHandler:
        frndint
        ret

// 6 exp: st0 = x  ->  st0 = e^x
        .globl ExpHandler
        .hidden ExpHandler
ExpHandler:
        LOAD_DATA_BASE
// The same with ecx already the data base; the hyperbolic functions call it.
ExpOfTop:
        fldl2e
        fmulp                                   // st0 = t = x log2 e
        lea     eax, DATA(HandlerControlWords)
        call    PowerOfTwoStep
        ret

// st0 = x, |x log2 e| <= 1  ->  st0 = e^x - 1, without the cancellation of e^x - 1.0
ExpMinusOneOfTop:
        fldl2e
        fmulp
        f2xm1
        ret

// 7 log2: st0 = x  ->  st0 = log2 x
        .globl Log2Handler
        .hidden Log2Handler
Log2Handler:
        fld1
        fxch
        fyl2x
        ret

// 8 log10: st0 = x  ->  st0 = log10 2 * log2 x
        .globl Log10Handler
        .hidden Log10Handler
Log10Handler:
        fldlg2
        fxch
        fyl2x
        ret

// 9 ln: st0 = x  ->  st0 = ln 2 * log2 x
        .globl LnHandler
        .hidden LnHandler
LnHandler:
        fldln2
        fxch
        fyl2x
        ret

// 10 sgn: st0 = x  ->  st0 = 1.0 (x > 0), -1.0 (x < 0), +0.0 (x = +0 or -0)
        .globl SgnHandler
        .hidden SgnHandler
SgnHandler:
        ftst
        push    eax
        fnstsw  ax
        fstp    st(0)
        sahf
        pop     eax
        je      1f
        fld1
        jae     2f
        fchs
2:      ret
1:      fldz
        ret

// 11 tan: st0 = x  ->  st0 = tan x
        .globl TanHandler
        .hidden TanHandler
TanHandler:
        fptan
        jump_if_unreduced ReplaceUnreducedByNaN
        fstp    st(0)                           // the 1.0 fptan pushed
        ret

// 12 cot: st0 = x  ->  st0 = 1.0 / tan x
        .globl CotHandler
        .hidden CotHandler
CotHandler:
        fptan
        jump_if_unreduced ReplaceUnreducedByNaN
        fdivrp  st(1), st                       // st1 = 1.0 / tan x, popped
        ret

// 13 sec: st0 = x  ->  st0 = 1.0 / cos x
        .globl SecHandler
        .hidden SecHandler
SecHandler:
        fcos
        jump_if_unreduced ReplaceUnreducedByNaN
        LOAD_DATA_BASE
        fdivr   qword ptr DATA(One)
        ret

// 14 csc: st0 = x  ->  st0 = 1.0 / sin x
        .globl CscHandler
        .hidden CscHandler
CscHandler:
        fsin
        jump_if_unreduced ReplaceUnreducedByNaN
        LOAD_DATA_BASE
        fdivr   qword ptr DATA(One)
        ret

// 15 d2r: st0 = x  ->  st0 = x * pi / 180
        .globl D2rHandler
        .hidden D2rHandler
D2rHandler:
        LOAD_DATA_BASE
        fmul    qword ptr DATA(DegreesToRadians)
        ret

// 16 r2d: st0 = x  ->  st0 = x * 180 / pi
        .globl R2dHandler
        .hidden R2dHandler
R2dHandler:
        LOAD_DATA_BASE
        fmul    qword ptr DATA(RadiansToDegrees)
        ret

// st0 = x, ecx = data base  ->  st0 = sqrt(1 - x^2), st1 = x
CosineOfArcsine:
        fld     st(0)
        fmul    st, st(0)
        fsubr   qword ptr DATA(One)
        fsqrt
        ret

// 17 asin: st0 = x  ->  st0 = theta(x, sqrt(1 - x^2)) in [-pi/2, pi/2]
        .globl AsinHandler
        .hidden AsinHandler
AsinHandler:
        LOAD_DATA_BASE
        call    CosineOfArcsine
        fpatan
        ret

// 18 acos: st0 = x  ->  st0 = theta(sqrt(1 - x^2), x) in [0, pi]
        .globl AcosHandler
        .hidden AcosHandler
AcosHandler:
        LOAD_DATA_BASE
        call    CosineOfArcsine
        fxch
        fpatan
        ret

// 19 atan: st0 = x  ->  st0 = theta(x, 1) in (-pi/2, pi/2)
        .globl AtanHandler
        .hidden AtanHandler
AtanHandler:
        fld1
        fpatan
        ret

// st0 = x, ecx = data base  ->  st0 = sqrt(x^2 - 1)
SquareMinusOneRoot:
        fmul    st, st(0)
        fsub    qword ptr DATA(One)
        fsqrt
        ret

// 20 acsc: st0 = x  ->  st0 = theta(1, sqrt(x^2 - 1)) in (0, pi/2], whatever the sign of x
        .globl AcscHandler
        .hidden AcscHandler
AcscHandler:
        LOAD_DATA_BASE
        fld1
        fxch
        call    SquareMinusOneRoot
        fpatan
        ret

// 21 asec: st0 = x  ->  st0 = theta(sqrt(x^2 - 1), 1) in [0, pi/2), whatever the sign of x
        .globl AsecHandler
        .hidden AsecHandler
AsecHandler:
        LOAD_DATA_BASE
        call    SquareMinusOneRoot
        fld1
        fpatan
        ret

// 22 acot: st0 = x  ->  st0 = theta(1, x) in (0, pi)
        .globl AcotHandler
        .hidden AcotHandler
AcotHandler:
        fld1
        fxch
        fpatan
        ret

// 23 sinh: st0 = x  ->  st0 = (E - 1/E) * 0.5, E = e^x. Below 1/4, where E - 1/E would cancel
// (to zero from about 1e-19 down, and csch would divide by it), (m + m / (1 + m)) * 0.5 with
// m = e^x - 1 instead.
        .globl SinhHandler
        .hidden SinhHandler
SinhHandler:
        LOAD_DATA_BASE
// The same with ecx already the data base; csch calls it.
SinhOfTop:
        jump_if_magnitude_below QuarterExponent, SinhOfSmall
        call    ExpOfTop
        fld     st(0)
        fdivr   qword ptr DATA(One)             // st0 = 1/E, st1 = E
        fsubp   st(1), st
        fmul    qword ptr DATA(Half)
        ret
SinhOfSmall:
        call    ExpMinusOneOfTop
        fld     st(0)
        fadd    qword ptr DATA(One)
        fdivr   st, st(1)                       // st0 = m / (1 + m), st1 = m
        faddp   st(1), st
        fmul    qword ptr DATA(Half)
        ret

// 24 cosh: st0 = x  ->  st0 = (E + 1/E) * 0.5
        .globl CoshHandler
        .hidden CoshHandler
CoshHandler:
        LOAD_DATA_BASE
// The same with ecx already the data base; sech calls it.
CoshOfTop:
        call    ExpOfTop
        fld     st(0)
        fdivr   qword ptr DATA(One)
        faddp   st(1), st
        fmul    qword ptr DATA(Half)
        ret

// 25 tanh: st0 = x  ->  st0 = (E' - 1/E) / (E + 1/E), E' = E rounded to 64 bits. The store of E'
// overflows for x above about 709.78. Below 1/4, where E' - 1/E would cancel (to zero from about
// 1e-19 down, and coth would divide by it), h / (h + 1) with h = (e^2x - 1) / 2 instead.
        .globl TanhHandler
        .hidden TanhHandler
TanhHandler:
        LOAD_DATA_BASE
// The same with ecx already the data base; coth calls it.
TanhOfTop:
        jump_if_magnitude_below QuarterExponent, TanhOfSmall
        call    ExpOfTop
        fst     qword ptr DATA(TanhExp)
        fld     st(0)
        fdivr   qword ptr DATA(One)             // st0 = 1/E, st1 = E
        fadd    st(1), st                       // st1 = E + 1/E
        fsubr   qword ptr DATA(TanhExp)         // st0 = E' - 1/E
        fdivrp  st(1), st
        ret
TanhOfSmall:
        fadd    st, st(0)
        call    ExpMinusOneOfTop
        fmul    qword ptr DATA(Half)            // st0 = h
        fld     st(0)
        fadd    qword ptr DATA(One)
        fdivp   st(1), st
        ret

// 26 csch: st0 = x  ->  st0 = 1.0 / sinh x
        .globl CschHandler
        .hidden CschHandler
CschHandler:
        LOAD_DATA_BASE
        call    SinhOfTop
        fdivr   qword ptr DATA(One)
        ret

// 27 sech: st0 = x  ->  st0 = 1.0 / cosh x
        .globl SechHandler
        .hidden SechHandler
SechHandler:
        LOAD_DATA_BASE
        call    CoshOfTop
        fdivr   qword ptr DATA(One)
        ret

// 28 coth: st0 = x  ->  st0 = 1.0 / tanh x
        .globl CothHandler
        .hidden CothHandler
CothHandler:
        LOAD_DATA_BASE
        call    TanhOfTop
        fdivr   qword ptr DATA(One)
        ret

// 29 asinh: st0 = x  ->  st0 = ln(x + sqrt(x^2 + 1)) for x >= 0, and -asinh(-x) below: for a
// negative x the two terms would cancel, to a zero divide from about -1e10 on. fxam, unlike ftst,
// takes a NaN without a fault.
        .globl AsinhHandler
        .hidden AsinhHandler
AsinhHandler:
        fxam
        fnstsw  ax
        test    ah, 0x02                        // C1, the sign of x
        jz      AsinhOfNonNegative
        fchs
        call    AsinhOfNonNegative
        fchs
        ret
AsinhOfNonNegative:
        LOAD_DATA_BASE
        fld     st(0)
        fmul    st, st(0)
        fadd    qword ptr DATA(One)
        fsqrt
        faddp   st(1), st
        jmp     LnHandler

// 30 acosh: st0 = x  ->  st0 = ln(x + sqrt(x^2 - 1))
        .globl AcoshHandler
        .hidden AcoshHandler
AcoshHandler:
        LOAD_DATA_BASE
        fld     st(0)
        call    SquareMinusOneRoot
        faddp   st(1), st
        jmp     LnHandler

// 31 atanh: st0 = x  ->  st0 = 0.5 * ln((1 + x) / (1 - x)). Below 1/8, where the quotient lies
// so near 1 that its logarithm would lose the digits of x, 0.5 * ln(1 + 2x / (1 - x)) by fyl2xp1.
        .globl AtanhHandler
        .hidden AtanhHandler
AtanhHandler:
        LOAD_DATA_BASE
        jump_if_magnitude_below EighthExponent, AtanhOfSmall
        fld     st(0)
        fadd    qword ptr DATA(One)
        fxch                                    // st0 = x, st1 = 1 + x
        fsubr   qword ptr DATA(One)
        fdivp   st(1), st                       // st0 = (1 + x) / (1 - x)
        fldln2
        fxch
        fyl2x
        fmul    qword ptr DATA(Half)
        ret
AtanhOfSmall:
        fld     st(0)
        fsubr   qword ptr DATA(One)
        fdivp   st(1), st                       // st0 = x / (1 - x)
        fadd    st, st(0)
        fldln2
        fxch
        fyl2xp1                                 // |2x / (1 - x)| < 0.29, as fyl2xp1 needs
        fmul    qword ptr DATA(Half)
        ret

// 32 powr: st0 = a, st1 = b  ->  st0 = b^a
        .globl PowrHandler
        .hidden PowrHandler
PowrHandler:
        fxch
        // falls through to pow with the base on top

// 33 pow: st0 = B, st1 = E  ->  st0 = B^E. A zero base gives 1.0 for a zero exponent and +0.0
// for any other; a negative base needs an integer exponent (within 16 bits), else the quiet NaN.
        .globl PowHandler
        .hidden PowHandler
PowHandler:
        LOAD_DATA_BASE
        ftst
        fnstsw  ax
        sahf
        je      PowOfZero
        jb      PowOfNegative
        fyl2x                                   // st0 = E log2 B
        lea     eax, DATA(HandlerControlWords)
        call    PowerOfTwoStep
        ret
PowOfZero:
        fstp    st(0)
        ftst
        fnstsw  ax
        fstp    st(0)
        sahf
        je      1f
        fldz
        ret
1:      fld1
        ret
PowOfNegative:
        fchs
        fstp    qword ptr DATA(PowAbsBase)      // st0 = E
        fld     st(0)
        frndint
        fist    word ptr DATA(PowRoundedExponent)
        fsub    st, st(1)                       // st0 = rounded E - E
        ftst
        fnstsw  ax
        sahf
        jne     1f
        fadd    qword ptr DATA(PowAbsBase)      // st0 = |B|, st1 = E
        fyl2x
        lea     eax, DATA(HandlerControlWords)
        call    PowerOfTwoStep
        test    byte ptr DATA(PowRoundedExponent), 1
        jz      2f
        fchs                                    // an odd exponent keeps the sign
2:      ret
1:      fstp    st(0)                           // E is not an integer
        fstp    st(0)
        fld     qword ptr DATA(QuietNaN)
        ret

// 35 atan2: st0 = a, st1 = b  ->  st0 = theta(a, b), the angle of the point (b, a)
        .globl Atan2Handler
        .hidden Atan2Handler
Atan2Handler:
        fxch
        fpatan
        ret

// 36 hypot: st0 = a, st1 = b  ->  st0 = sqrt(a^2 + b^2), not scaled
        .globl HypotHandler
        .hidden HypotHandler
HypotHandler:
        fmul    st, st(0)
        fxch
        fmul    st, st(0)
        faddp   st(1), st
        fsqrt
        ret

// EvalHandler1(number, x) and EvalHandler2(number, p, q), cdecl: run handler `number` on x, or
// on st0 = q, st1 = p, and return its st0.
        .globl EvalHandler1
EvalHandler1:
        fld     qword ptr [esp + 8]
        jmp     RunHandlerOfArgument

        .globl EvalHandler2
EvalHandler2:
        fld     qword ptr [esp + 8]
        fld     qword ptr [esp + 16]
// Calls the handler whose number is the first cdecl argument, the way compiled code does.
RunHandlerOfArgument:
        mov     eax, [esp + 4]
        LOAD_DATA_BASE
        mov     ecx, [ecx + HandlerTable@GOT]
        call    [ecx + eax*4]
        ret

        .section .note.GNU-stack, "", @progbits
