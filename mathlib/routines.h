// Shared by the assembly routines of the library: position-independent access to its data, and
// the layout of the working storage of the Lanczos gamma procedure.
#pragma once

// The program is linked position-independent: data is addressed from the global offset table,
// whose address LOAD_DATA_BASE puts into ecx (the one register besides eax a handler may change).
#define LOAD_DATA_BASE call DataBaseThunk; add ecx, offset _GLOBAL_OFFSET_TABLE_
#define DATA(name) [ecx + name@GOTOFF]

// Working storage of LanczosGamma, addressed from eax. The two control-word slots come first,
// so that the same eax serves PowerOfTwoStep.
#define LANCZOS_SAVED_CONTROL_WORD 0
#define LANCZOS_WORKING_CONTROL_WORD 2
#define LANCZOS_SIGN 4            // status word of fxam on z: C1 (bit 9) is the sign of z
#define LANCZOS_DENOMINATOR 8     // w0 ... w7, 64-bit each: w_k = a + (7 - k)
#define LANCZOS_SUM 72            // S rounded to 64 bits
#define LANCZOS_SHIFTED 80        // t = a + 7.5 rounded to 64 bits
#define LANCZOS_WORK_SIZE 88
