// Factorial, gamma, log-gamma and lorz. The handler fact (34) follows the handler convention of
// handlers.S; ConstFactorial, Gamma, LnGamma and Lorz are cdecl functions of one double that
// return their result in st0 and own their argument slot.
#include "mathlib/routines.h"

        .intel_syntax noprefix

        .section .rodata
        .balign 8
// Lanczos coefficients: c_k is divided by w_k = a + (7 - k); c8 is the constant term.
LanczosCoefficients:
        .quad 0xBEBCB2B4F2706819        // c0  -1.710538478644311e-06
        .quad 0x3FB63AEA05A79427        // c1   0.08683645856906762
        .quad 0xC02F59EC2FF887D3        // c2 -15.675630091751293
        .quad 0x407835EA4801D908        // c3   387.3696975776843
        .quad 0xC0A6A8436AAB0544        // c4  -2900.1316731876304
        .quad 0x40C0F3C4465571D4        // c5   8679.533396416264
        .quad 0xC0C5874D306B52A2        // c6  -11022.603040137623
        .quad 0x40B3578730077E0A        // c7   4951.528076618453
        .quad 0x40040D931FF625C7        // c8   2.506628274630859
LanczosShift:
        .quad 0x401E000000000000        // 7.5
// Log-gamma series: d0 starts it, d_j is divided by x + j, d7 is its factor.
LogGammaCoefficients:
        .quad 0x3FF00000000D0EC7        // d0   1.000000000190015
        .quad 0x40530B869F76170A        // d1   76.18009172947146
        .quad 0xC055A0572B13F1DF        // d2  -86.5053203291677
        .quad 0x4038039BF13B4CC5        // d3   24.014098240830908
        .quad 0xBFF3B5348DCDCC8C        // d4  -1.231739572450155
        .quad 0x3F53CD7319EC12D8        // d5   0.001208650973866179
        .quad 0xBED6A1181C0E9887        // d6  -5.3952393849529995e-06
        .quad 0x40040D931FF62706        // d7   2.5066282746310007
LogGammaShift:
        .quad 0x4016000000000000        // 5.5
OneSingle:
        .long 0x3F800000                // 1.0 as a 32-bit real

        .bss
        .balign 8
FactWork:
        .space LANCZOS_WORK_SIZE

        .text

// st0 = z, eax = working storage (routines.h), ecx = data base  ->  st0 = Gamma(z).
// Two registers at the peak, z included; eax and ecx are kept.
LanczosGamma:
        fxam
        fnstsw  word ptr [eax + LANCZOS_SIGN]
        fabs                                    // st0 = a = |z|
        fst     qword ptr [eax + LANCZOS_DENOMINATOR + 8*7]
        .irp k, 6, 5, 4, 3, 2, 1
        fadd    qword ptr DATA(One)
        fst     qword ptr [eax + LANCZOS_DENOMINATOR + 8*\k]
        .endr
        fadd    qword ptr DATA(One)
        fstp    qword ptr [eax + LANCZOS_DENOMINATOR]
        fld     qword ptr DATA(LanczosCoefficients + 8*8)
        .irp k, 7, 6, 5, 4, 3, 2, 1, 0
        fld     qword ptr DATA(LanczosCoefficients + 8*\k)
        fdiv    qword ptr [eax + LANCZOS_DENOMINATOR + 8*\k]
        faddp   st(1), st
        .endr
        fstp    qword ptr [eax + LANCZOS_SUM]
        // From here on a is a64, the stored w7.
        fld     qword ptr [eax + LANCZOS_DENOMINATOR + 8*7]
        fadd    qword ptr DATA(LanczosShift)    // st0 = t = a64 + 7.5
        fst     qword ptr [eax + LANCZOS_SHIFTED]
        fldln2
        fxch
        fyl2x                                   // st0 = L = ln t
        fld     qword ptr [eax + LANCZOS_DENOMINATOR + 8*7]
        fsub    qword ptr DATA(Half)
        fmulp   st(1), st
        fsub    qword ptr [eax + LANCZOS_SHIFTED]
        fldl2e
        fmulp   st(1), st                       // st0 = u = ((a64 - 0.5) L - t64) log2 e
        call    PowerOfTwoStep                  // st0 = P = t^(a64 - 0.5) e^-t
        fmul    qword ptr [eax + LANCZOS_SUM]   // st0 = G = Gamma(a)
        test    byte ptr [eax + LANCZOS_SIGN + 1], 0x02
        jz      1f
        // Reflection: Gamma(-a) = -pi / (a Gamma(a) sin(pi a)).
        fmul    qword ptr [eax + LANCZOS_DENOMINATOR + 8*7]
        fchs
        fldpi
        fmul    qword ptr [eax + LANCZOS_DENOMINATOR + 8*7]
        fsin
        fmulp   st(1), st
        fldpi
        fdivrp  st(1), st
1:      ret

// 34 fact: st0 = x  ->  st0 = Gamma(x + 1), working storage static
        .globl FactHandler
        .hidden FactHandler
FactHandler:
        LOAD_DATA_BASE
        fadd    qword ptr DATA(One)             // z = x + 1 at 80 bits
        lea     eax, DATA(FactWork)
        call    LanczosGamma
        ret

// ConstFactorial(x): Gamma(x + 1), the same value as fact
        .globl ConstFactorial
ConstFactorial:
        LOAD_DATA_BASE
        fld     qword ptr [esp + 4]
        fadd    qword ptr DATA(One)
        jmp     GammaInFrame

// Gamma(x): Gamma(x), at most two registers
        .globl Gamma
Gamma:
        LOAD_DATA_BASE
        fld     qword ptr [esp + 4]
// st0 = z, ecx = data base  ->  st0 = Gamma(z), working storage in a stack frame
GammaInFrame:
        push    ebp
        mov     ebp, esp
        sub     esp, LANCZOS_WORK_SIZE
        mov     eax, esp
        call    LanczosGamma
        leave
        ret

// LnGamma(x): ln Gamma(x) by the six-term series, at most two registers. The intermediates the
// series would hold in a third register wait in the frame at full 80 bits, so the result is the
// one of the all-register order.
        .globl LnGamma
#define LNGAMMA_X ebp + 8               // the argument, 64-bit
#define LNGAMMA_T ebp - 8               // t = x + 5.5 rounded to 64 bits
#define LNGAMMA_A ebp - 16              // A = T - (0.5 + x) ln t rounded to 64 bits
#define LNGAMMA_SERIES ebp - 32         // ser, 80-bit
#define LNGAMMA_Y ebp - 48              // y = x + j, 80-bit
LnGamma:
        push    ebp
        mov     ebp, esp
        sub     esp, 48
        LOAD_DATA_BASE
        fld     qword ptr [LNGAMMA_X]
        fadd    qword ptr DATA(LogGammaShift)   // st0 = t
        fst     qword ptr [LNGAMMA_T]
        fldln2
        fxch
        fyl2x                                   // st0 = L = ln t
        fld     qword ptr DATA(Half)
        fadd    qword ptr [LNGAMMA_X]
        fmulp   st(1), st
        fsubr   qword ptr [LNGAMMA_T]
        fstp    qword ptr [LNGAMMA_A]
        fld     qword ptr DATA(LogGammaCoefficients)
        fstp    tbyte ptr [LNGAMMA_SERIES]      // ser = d0
        fld     qword ptr [LNGAMMA_X]
        .irp j, 1, 2, 3, 4, 5, 6                // st0 = y of the step before
        fadd    qword ptr DATA(One)
        fld     qword ptr DATA(LogGammaCoefficients + 8*\j)
        fdiv    st, st(1)                       // st0 = d_j / y, st1 = y
        fxch
        fstp    tbyte ptr [LNGAMMA_Y]
        fld     tbyte ptr [LNGAMMA_SERIES]
        faddp   st(1), st
        fstp    tbyte ptr [LNGAMMA_SERIES]
        fld     tbyte ptr [LNGAMMA_Y]
        .endr
        fstp    st(0)
        fldln2
        fld     tbyte ptr [LNGAMMA_SERIES]
        fmul    qword ptr DATA(LogGammaCoefficients + 8*7)
        fdiv    qword ptr [LNGAMMA_X]
        fyl2x                                   // st0 = ln(ser d7 / x)
        fsub    qword ptr [LNGAMMA_A]
        leave
        ret

// Lorz(x): 1 / (x^2 + 1), one register
        .globl Lorz
Lorz:
        LOAD_DATA_BASE
        fld     qword ptr [esp + 4]
        fmul    qword ptr [esp + 4]
        fadd    dword ptr DATA(OneSingle)
        fdivr   dword ptr DATA(OneSingle)
        ret

        .section .note.GNU-stack, "", @progbits
