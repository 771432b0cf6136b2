// The tables of the catalogue, each generated from BUILTIN_FUNCTIONS or EXTENDED_FUNCTIONS
// (mathlib.h) and so indexed by the same function numbers.
#include "mathlib/mathlib.h"

#define ROUTINE_DECLARATION(Id, ...) void Id##Handler();
#define NAME(Id, name, ...) name,
#define ARGUMENTS(Id, name, kind, arguments, reserve) arguments,
#define ROUTINE(Id, ...) Id##Handler,
#define RESERVE(Id, name, kind, arguments, reserve) reserve,
// Pasting the kind picks the expansion: INLINE(0xD9, 0xFE) becomes INLINE_OPCODE_INLINE(0xD9,
// 0xFE) and yields one row, while HANDLER yields nothing and so takes no row.
#define INLINE_OPCODE(Id, name, kind, ...) INLINE_OPCODE_##kind
#define INLINE_OPCODE_INLINE(first, second) {first, second},
#define INLINE_OPCODE_HANDLER
#define IS_INLINE(Id, name, kind, ...) IS_INLINE_##kind,
#define IS_INLINE_INLINE(first, second) true
#define IS_INLINE_HANDLER false
#define EXTERNAL_FUNCTION(Id, name) {name, Id},

extern "C" {

BUILTIN_FUNCTIONS(ROUTINE_DECLARATION)

const char* const FunctionTable[BuiltinFunctionCount + 1] = {BUILTIN_FUNCTIONS(NAME) ""};
const int FunctionArgumentCount[BuiltinFunctionCount] = {BUILTIN_FUNCTIONS(ARGUMENTS)};
const HandlerRoutine HandlerTable[BuiltinFunctionCount] = {BUILTIN_FUNCTIONS(ROUTINE)};
const unsigned char InlineOpcodeTable[InlineFunctionCount][2] = {BUILTIN_FUNCTIONS(INLINE_OPCODE)};
const int FpuReserveTable[BuiltinFunctionCount] = {BUILTIN_FUNCTIONS(RESERVE)};
// The extra entry with the empty name stops the name lookup, which has no other knowledge of the
// table's length.
const ExternalFunction ExternalFunctionTable[ExtendedFunctionCount + 1] = {
    EXTENDED_FUNCTIONS(EXTERNAL_FUNCTION) {"", nullptr}};

}

namespace {

// InlineOpcodeTable is indexed by the function number only if the inline functions come first.
constexpr bool InlineKind[BuiltinFunctionCount] = {BUILTIN_FUNCTIONS(IS_INLINE)};

// An inline entry placed after Exp would raise InlineFunctionCount to 7, but number 6 would still
// be a handler, so the comparison fails and the build stops.
constexpr bool InlineFunctionsComeFirst() {
  for (int number = 0; number < BuiltinFunctionCount; ++number)
    if (InlineKind[number] != (number < InlineFunctionCount)) return false;
  return true;
}
static_assert(InlineFunctionsComeFirst(), "the inline functions must be numbers 0 to InlineFunctionCount - 1");

}  // namespace

// The number must come from a successful lookup: below 256 it indexes FunctionArgumentCount
// unchecked, and only 0 to 36 have entries there. Extended functions share one count because
// ExtendedRoutine takes a single double.
int ArgumentCount(int function) {
  return function < FirstExtendedFunction ? FunctionArgumentCount[function] : ExtendedFunctionArguments;
}
