// CompileExpression: a one-pass operator-precedence parse that emits code as operators are
// reduced and calls are closed, folding constant operands on the way.
//
// Malformed shapes that the precedence rules alone would let through are refused:
//
//   shape                                                      status  reported at
//   no operand at all (empty text, blanks, only signs)            1     end of text
//   an operand right after an operand: 2x  2 3  (x)(y)  2(3)      1     the second operand
//   a comma outside a call's own parentheses: 1,2  (1,2)          1     the comma
//   an empty argument or group: sin()  atan2(,1)  ()  2*()        1     the "," or ")"
//   a binary operator before "," or ")": sin(x+)  (2+)            1     the "," or ")"
//   a binary operator or unary minus at the end, with every        1     end of text
//     group and call closed: 2+  2+3*-  (x)-
//     (with one still open it is status 5: (3-  atan2(x,)
//   a unary minus before "," or ")": (2*-)                        1     the "," or ")"
//   "#" after an operand                                          4     the "#"
//   more arguments than the function takes: sin(1,2)              1     the extra ","
//   fewer arguments than the function takes: pow(2)               1     the ")"
//   a "." that begins no number, an exponent marker without       1     the literal
//     digits (2e, 2e+), a literal beyond the 64-bit range
//     (1e400, and 1e-400, which would read as 0)
//   a name of more than 79 characters                           2 or 3  the name
//   more pending operators and markers than the operator stack    6     the token
//     holds, more operands, literals or spills than their
//     storage holds, code beyond 500 bytes
//   an FPU depth above 7 reached by the closing reductions        6     end of text
#include <algorithm>
#include <charconv>
#include <cstring>

#include "compiler/compiler.h"
#include "compiler/emitter.h"
#include "mathlib/mathlib.h"

bool IsWhiteSpace(char c) { return c == ' ' || (c >= '\t' && c <= '\r'); }

double ConstantPool[ConstantPoolSize];
double TempPool[TempPoolSize];
void (*CompilerTrace)(const char* line, int length) = nullptr;
ReadingHook CompilerReading = {nullptr, nullptr};

namespace {

constexpr int NameBufferSize = 80;
constexpr int MaxFpuDepth = 7;

bool IsDigit(char c) { return c >= '0' && c <= '9'; }
bool IsLetter(char c) { return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z'); }
bool IsBinaryOperator(int code) { return code >= AddOperator && code <= PowerOperator; }

void Record(ReadingStepKind kind, const char* text = nullptr, int length = 0, int code = 0, int count = 0) {
  if (CompilerReading.take) CompilerReading.take(CompilerReading.context, {kind, text, length, code, count});
}

int TopOperator(const CompileState& state) { return state.OperatorStack[state.oidx]; }

CompileStatus PushOperator(CompileState& state, int code) {
  if (state.oidx + 1 == StackSize) return TooComplex;
  state.OperatorStack[++state.oidx] = static_cast<unsigned char>(code);
  return NoError;
}

CompileStatus PushOperand(CompileState& state, Operand operand) {
  if (state.nidx == StackSize) return TooComplex;
  state.OperandStack[state.nidx++] = operand;
  return NoError;
}

Operand& TopOperand(CompileState& state) { return state.OperandStack[state.nidx - 1]; }

// Opens a group or a call: its marker, and a new nesting level (never deeper than the markers).
CompileStatus OpenLevel(CompileState& state, int marker) {
  if (CompileStatus status = PushOperator(state, marker)) return status;
  state.ArgCommas[++state.pidx] = 0;
  state.afterOperand = false;
  ++state.cursor;
  return NoError;
}

// Reduces the binary operator on top of the operator stack.
CompileStatus Reduce(CompileState& state) {
  if (state.nidx < 2) return SyntaxError;
  int code = TopOperator(state);
  Operand* left = &state.OperandStack[state.nidx - 2];
  if (CompileStatus status = EmitOperator(state, code, Precedence[code], left, TopOperand(state)))
    return status;
  Record(BinaryStep, nullptr, 0, code);
  --state.nidx;
  --state.oidx;
  return NoError;
}

CompileStatus ReduceBinaryOperators(CompileState& state) {
  while (IsBinaryOperator(TopOperator(state)))
    if (CompileStatus status = Reduce(state)) return status;
  return NoError;
}

// Past a literal: digits, optionally "." and digits, optionally an exponent; null when the text
// there is no complete literal.
const char* LiteralEnd(const char* start) {
  const char* end = start;
  bool digits = false;
  for (; IsDigit(*end); ++end) digits = true;
  if (*end == '.')
    for (++end; IsDigit(*end); ++end) digits = true;
  if (!digits) return nullptr;
  if (*end != 'e' && *end != 'E') return end;
  const char* exponent = end + 1;
  if (*exponent == '+' || *exponent == '-') ++exponent;
  if (!IsDigit(*exponent)) return nullptr;
  while (IsDigit(*exponent)) ++exponent;
  return exponent;
}

// Folds into a constant operand's pool entry the "!" directly at the cursor, then the pending
// negations before the operand.
void FoldSuffixes(CompileState& state, double* entry) {
  if (*state.cursor == '!') {
    FoldFactorial(entry);
    Record(ReadFactorialStep);
    ++state.cursor;
  }
  for (; TopOperator(state) == PendingNegation; --state.oidx) {
    *entry = -*entry;
    Record(ReadNegationStep);
  }
}

// A literal's or named constant's value, typed as text, becomes the next pool entry, its
// suffixes folded.
CompileStatus PushConstant(CompileState& state, double value, const char* text, int length) {
  if (state.kidx == ConstantPoolSize || state.nidx == StackSize) return TooComplex;
  double* entry = &ConstantPool[state.kidx++];
  *entry = value;
  Record(OperandStep, text, length);
  FoldSuffixes(state, entry);
  state.afterOperand = true;
  return PushOperand(state, ConstantAt(entry));
}

CompileStatus ReadLiteral(CompileState& state) {
  if (state.afterOperand) return SyntaxError;
  const char* end = LiteralEnd(state.cursor);
  if (!end) return SyntaxError;
  double value;
  // from_chars reads "." whatever the locale, and reports a value beyond range without trapping.
  std::from_chars_result read = std::from_chars(state.cursor, end, value);
  if (read.ec != std::errc() || read.ptr != end) return SyntaxError;
  const char* start = state.cursor;
  state.cursor = end;
  return PushConstant(state, value, start, static_cast<int>(end - start));
}

CompileStatus ReadVariable(CompileState& state, double* slot, const char* name, int length) {
  if (state.nidx == StackSize) return TooComplex;
  Record(OperandStep, name, length);
  bool factorial = *state.cursor == '!';
  Operand operand = SlotAt(slot);
  if (factorial || TopOperator(state) == PendingNegation) {
    if (CompileStatus status = EmitLoad(state, slot)) return status;
    operand = OnFpu;
    if (factorial) {
      if (CompileStatus status = EmitFactorial(state, &operand)) return status;
      Record(ReadFactorialStep);
      ++state.cursor;
    }
    for (; TopOperator(state) == PendingNegation; --state.oidx) {
      if (CompileStatus status = EmitNegation(state)) return status;
      Record(ReadNegationStep);
    }
  }
  state.afterOperand = true;
  return PushOperand(state, operand);
}

// A name means a function when "(" follows it directly, else a constant, else a variable.
CompileStatus ReadName(CompileState& state) {
  if (state.afterOperand) return SyntaxError;
  const char* start = state.cursor;
  while (IsLetter(*state.cursor) || IsDigit(*state.cursor)) ++state.cursor;
  std::size_t length = static_cast<std::size_t>(state.cursor - start);
  bool call = *state.cursor == '(';
  if (length >= NameBufferSize) return call ? UnknownFunction : UnknownVariable;
  char name[NameBufferSize];
  std::memcpy(name, start, length);
  name[length] = '\0';
  if (call) {
    int function = FindFunction(name);
    if (function < 0) function = FindExternalFunction(name);
    if (function < 0) return UnknownFunction;
    if (CompileStatus status = PushOperand(state, CallOf(function))) return status;
    Record(CallOpenStep, start, static_cast<int>(length));
    return OpenLevel(state, CallMarker);
  }
  if (const double* constant = FindConstant(name)) return PushConstant(state, *constant, start, static_cast<int>(length));
  if (double* slot = FindVariable(name)) return ReadVariable(state, slot, start, static_cast<int>(length));
  return UnknownVariable;
}

// Ends an argument of the call directly around it, spilling it if it is on the FPU stack.
CompileStatus ReadComma(CompileState& state) {
  if (!state.afterOperand) return SyntaxError;
  if (CompileStatus status = ReduceBinaryOperators(state)) return status;
  if (TopOperator(state) != CallMarker) return SyntaxError;
  int arguments = state.ArgCommas[state.pidx] + 1;
  int function = state.OperandStack[state.nidx - arguments - 1].function;
  if (arguments >= ArgumentCount(function)) return SyntaxError;
  if (TopOperand(state).kind == FpuOperand) {
    if (state.tidx == TempPoolSize) return TooComplex;
    if (CompileStatus status = EmitSpill(state, &TopOperand(state), &TempPool[state.tidx])) return status;
    ++state.tidx;
  }
  ++state.ArgCommas[state.pidx];
  state.afterOperand = false;
  ++state.cursor;
  return NoError;
}

bool AllConstants(const Operand* operands, int count) {
  for (int i = 0; i < count; ++i)
    if (operands[i].kind != ConstantOperand) return false;
  return true;
}

// Closes the call whose marker is on top. A built-in call on constants folds and completes the
// ")" token (*folded); any other call is emitted and the ")" goes on as for a group.
CompileStatus FinishCall(CompileState& state, bool* folded) {
  int count = state.ArgCommas[state.pidx] + 1;
  Operand* arguments = &state.OperandStack[state.nidx - count];
  int function = arguments[-1].function;
  if (count != ArgumentCount(function)) return SyntaxError;
  *folded = function < FirstExtendedFunction && AllConstants(arguments, count);
  if (*folded) {
    Record(CallCloseStep, nullptr, 0, 1, count);
    ++state.cursor;
    --state.oidx;
    double* first = arguments[0].slot;
    FoldCall(function, first, count == 2 ? arguments[1].slot : nullptr);
    FoldSuffixes(state, first);
    arguments[-1] = arguments[0];
    --state.pidx;
    state.afterOperand = true;
  } else {
    if (CompileStatus status = EmitCall(state, function, arguments, count)) return status;
    Record(CallCloseStep, nullptr, 0, 0, count);
    arguments[-1] = OnFpu;
  }
  state.nidx -= count;
  return NoError;
}

CompileStatus CloseParenthesis(CompileState& state) {
  if (!state.afterOperand) return SyntaxError;
  while (TopOperator(state) != GroupMarker && TopOperator(state) != CallMarker) {
    if (state.oidx < 1) return UnmatchedParenthesis;
    if (CompileStatus status = Reduce(state)) return status;
  }
  if (TopOperator(state) == CallMarker) {
    bool folded;
    if (CompileStatus status = FinishCall(state, &folded)) return status;
    if (folded) return NoError;
  }
  ++state.cursor;
  Operand* top = &TopOperand(state);
  if (*state.cursor == '!') {
    if (CompileStatus status = EmitFactorial(state, top)) return status;
    Record(GroupFactorialStep);
    ++state.cursor;
  }
  for (--state.oidx; TopOperator(state) == PendingNegation; --state.oidx) {
    if (CompileStatus status = EmitGroupNegation(state, top)) return status;
    Record(GroupNegationStep);
  }
  --state.pidx;
  state.afterOperand = true;
  return NoError;
}

// A binary operator: reduces the pending ones that bind at least as tightly (^ on ^ waits,
// grouping to the right), then waits itself.
CompileStatus ReadOperator(CompileState& state) {
  if (!state.afterOperand) return InvalidOperator;
  int code = OperatorIndex(*state.cursor);
  if (!IsBinaryOperator(code)) return InvalidOperator;
  state.afterOperand = false;
  int precedence = Precedence[code];
  int top = Precedence[TopOperator(state)];
  if (precedence <= top && !(precedence == PowerPrecedence && top == PowerPrecedence)) {
    do {
      if (CompileStatus status = Reduce(state)) return status;
    } while (precedence <= Precedence[TopOperator(state)]);
  }
  if (CompileStatus status = PushOperator(state, code)) return status;
  ++state.cursor;
  return NoError;
}

CompileStatus ReadSymbol(CompileState& state) {
  char c = *state.cursor;
  if (!state.afterOperand && (c == '-' || c == '+')) {
    ++state.cursor;
    return c == '-' ? PushOperator(state, PendingNegation) : NoError;
  }
  if (c == '(') return state.afterOperand ? SyntaxError : OpenLevel(state, GroupMarker);
  if (c == ',') return ReadComma(state);
  if (c == ')') return CloseParenthesis(state);
  return ReadOperator(state);
}

struct TraceField {
  const char* name;
  int value;
};

// Hands "name = value, name = value\n" to the trace, each value as printf's %d writes it.
template <int Count>
void Trace(const TraceField (&fields)[Count]) {
  if (!CompilerTrace) return;
  char line[Count * 24];  // ", " + a name of up to 8 + " = " + 11 digits and sign
  char* end = line;
  for (const TraceField& field : fields) {
    if (end != line) end = std::copy_n(", ", 2, end);
    end = std::copy(field.name, field.name + std::strlen(field.name), end);
    end = std::copy_n(" = ", 3, end);
    end = std::to_chars(end, line + sizeof line, field.value).ptr;
  }
  *end++ = '\n';
  CompilerTrace(line, static_cast<int>(end - line));
}

// The closing reductions and the test for an open group or call come before the test for a
// missing last operand: "(3-" is an unmatched parenthesis, "2+3*" a syntax error. After a
// trailing operator the reductions pair the wrong operands ("1+0/" folds 1/0; in "sin(3-" the
// call's own entry is the left one); such a text is refused, by a status below or by the
// fault, and its code never runs.
CompileStatus FinishText(CompileState& state) {
  Trace({{"kidx", state.kidx}, {"tidx", state.tidx}, {"nidx", state.nidx}, {"oidx", state.oidx}});
  if (state.fstkmax > MaxFpuDepth) return FpuOverrun;
  while (state.nidx >= 2 && IsBinaryOperator(TopOperator(state)))
    if (CompileStatus status = Reduce(state)) return status;
  if (state.pidx != 0) return UnmatchedParenthesis;
  if (!state.afterOperand) return SyntaxError;
  // The closing reductions can raise the depth too.
  if (state.fstkmax > MaxFpuDepth) return FpuOverrun;
  if (CompileStatus status = EmitEnd(state, state.OperandStack[0])) return status;
  Trace({{"cidx", state.cidx}, {"fstk", state.fstk}, {"fstkmax", state.fstkmax}});
  return NoError;
}

CompileStatus Compile(CompileState& state) {
  while (*state.cursor != '\0') {
    while (IsWhiteSpace(*state.cursor)) ++state.cursor;
    *state.position = static_cast<int>(state.cursor - state.text);
    char c = *state.cursor;
    if (c == '\0') break;
    CompileStatus status;
    if (IsDigit(c) || c == '.')
      status = ReadLiteral(state);
    else if (IsLetter(c))
      status = ReadName(state);
    else
      status = ReadSymbol(state);
    if (status != NoError) return status;
  }
  return FinishText(state);
}

}  // namespace

CompileStatus CompileExpression(const char* text, unsigned char* code, double* result, int* position) {
  CompileState state;
  state.text = text;
  state.cursor = text;
  state.position = position;
  state.result = result;
  StartCode(state, code);
  std::memset(result, 0, sizeof(double));
  state.nidx = 0;
  state.OperatorStack[0] = BottomMarker;
  state.oidx = 0;
  state.ArgCommas[0] = 0;
  state.pidx = 0;
  state.afterOperand = false;
  state.kidx = 0;
  state.tidx = 0;
  return Compile(state);
}
