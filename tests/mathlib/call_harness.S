// CallLikeCompiledCode(RoutineCall* call), cdecl: loads call's pending values and operands onto
// the x87 stack, fills the registers a routine must keep with marker values, calls the routine as
// compiled code does and records what it left behind. The layout is RoutineCall's (call_harness.h).
        .intel_syntax noprefix

#define CALL_NUMBER 0
#define CALL_OPERAND_COUNT 4
#define CALL_PENDING_COUNT 8
#define CALL_ROUTINE 12
#define CALL_OPERANDS 16
#define CALL_PENDING 32
#define CALL_RESULT 116
#define CALL_PENDING_AFTER 128
#define CALL_REGISTERS_AFTER 212
#define CALL_STACK_BEFORE 236
#define CALL_CONTROL_WORD_AFTER 240
#define LONG_DOUBLE_SIZE 12

        .bss
        .balign 4
CurrentCall:    .space 4

        .text
HarnessBaseThunk:
        mov     ecx, [esp]
        ret

        .globl CallLikeCompiledCode
CallLikeCompiledCode:
        push    ebp
        push    ebx
        push    esi
        push    edi
        mov     eax, [esp + 20]
        mov     ecx, [eax + CALL_PENDING_COUNT]
        lea     edx, [eax + CALL_PENDING]
1:      test    ecx, ecx                        // pending values, the deepest first
        jz      2f
        fld     tbyte ptr [edx]
        add     edx, LONG_DOUBLE_SIZE
        dec     ecx
        jmp     1b
2:      push    dword ptr [eax + CALL_OPERANDS + 4]     // the argument of an extended call
        push    dword ptr [eax + CALL_OPERANDS]
        call    HarnessBaseThunk
        add     ecx, offset _GLOBAL_OFFSET_TABLE_
        mov     [ecx + CurrentCall@GOTOFF], eax
        mov     edx, [eax + CALL_ROUTINE]
        test    edx, edx
        jz      3f
        lea     ecx, [eax + CALL_ROUTINE]       // extended: call [routine field]
        mov     [eax + CALL_STACK_BEFORE], esp
        xor     eax, eax
        jmp     5f
3:      cmp     dword ptr [eax + CALL_OPERAND_COUNT], 2
        jne     4f
        fld     qword ptr [eax + CALL_OPERANDS + 8]     // second argument, st1
4:      fld     qword ptr [eax + CALL_OPERANDS]         // first argument, st0
        mov     ecx, [ecx + HandlerTable@GOT]
        mov     [eax + CALL_STACK_BEFORE], esp
        mov     eax, [eax + CALL_NUMBER]        // handler: call [HandlerTable + number*4]
5:      mov     ebx, 0xB0B0B0B0
        mov     esi, 0x51515151
        mov     edi, 0xD1D1D1D1
        mov     ebp, 0xBDBDBDBD
        mov     edx, 0xDDDDDDDD
        call    [ecx + eax*4]
        call    HarnessBaseThunk
        add     ecx, offset _GLOBAL_OFFSET_TABLE_
        mov     eax, [ecx + CurrentCall@GOTOFF]
        mov     [eax + CALL_REGISTERS_AFTER], ebx
        mov     [eax + CALL_REGISTERS_AFTER + 4], esi
        mov     [eax + CALL_REGISTERS_AFTER + 8], edi
        mov     [eax + CALL_REGISTERS_AFTER + 12], ebp
        mov     [eax + CALL_REGISTERS_AFTER + 16], edx
        mov     ecx, esp
        sub     ecx, [eax + CALL_STACK_BEFORE]
        mov     [eax + CALL_REGISTERS_AFTER + 20], ecx
        mov     esp, [eax + CALL_STACK_BEFORE]
        add     esp, 8
        fnstcw  word ptr [eax + CALL_CONTROL_WORD_AFTER]
        fstp    tbyte ptr [eax + CALL_RESULT]
        mov     ecx, [eax + CALL_PENDING_COUNT]
        imul    edx, ecx, LONG_DOUBLE_SIZE
        lea     edx, [eax + CALL_PENDING_AFTER + edx]
6:      test    ecx, ecx                        // pending values, the top one first
        jz      7f
        sub     edx, LONG_DOUBLE_SIZE
        fstp    tbyte ptr [edx]
        dec     ecx
        jmp     6b
7:      pop     edi
        pop     esi
        pop     ebx
        pop     ebp
        ret

        .section .note.GNU-stack, "", @progbits
