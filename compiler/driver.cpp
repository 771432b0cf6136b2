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

namespace {

constexpr int StackSize = 80;
constexpr int NameBufferSize = 80;
constexpr int MaxFpuDepth = 7;

// The compilation in progress. Plain data only: a fault while folding unwinds to the caller's
// fault guard without running destructors.
const char* text;
const char* cursor;
int* position;
char NameBuffer[NameBufferSize];
int kidx;
int tidx;
OperandEntry OperandStack[StackSize];
int nidx;
unsigned char OperatorStack[StackSize];
int oidx;
int ArgCommas[StackSize];
int pidx;
bool afterOperand;

bool IsDigit(char c) { return c >= '0' && c <= '9'; }
bool IsLetter(char c) { return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z'); }
bool IsBinaryOperator(int code) { return code >= AddOperator && code <= PowerOperator; }

int TopOperator() { return OperatorStack[oidx]; }

CompileStatus PushOperator(int code) {
  if (oidx + 1 == StackSize) return TooComplex;
  OperatorStack[++oidx] = static_cast<unsigned char>(code);
  return NoError;
}

CompileStatus PushOperand(OperandEntry entry) {
  if (nidx == StackSize) return TooComplex;
  OperandStack[nidx++] = entry;
  return NoError;
}

// Opens a group or a call: its marker, and a new nesting level (never deeper than the markers).
CompileStatus OpenLevel(int marker) {
  if (CompileStatus status = PushOperator(marker)) return status;
  ArgCommas[++pidx] = 0;
  afterOperand = false;
  ++cursor;
  return NoError;
}

// Reduces the binary operator on top of the operator stack.
CompileStatus Reduce() {
  if (nidx < 2) return SyntaxError;
  int code = TopOperator();
  if (CompileStatus status = EmitOperator(code, Precedence[code], &OperandStack[nidx - 2], OperandStack[nidx - 1], kidx))
    return status;
  --nidx;
  --oidx;
  return NoError;
}

CompileStatus ReduceBinaryOperators() {
  while (IsBinaryOperator(TopOperator()))
    if (CompileStatus status = Reduce()) return status;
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
void FoldSuffixes(double* entry) {
  if (*cursor == '!') {
    FoldFactorial(entry);
    ++cursor;
  }
  for (; TopOperator() == PendingNegation; --oidx) *entry = -*entry;
}

// A literal's or named constant's value becomes the next pool entry, its suffixes folded.
CompileStatus PushConstant(double value) {
  if (kidx == ConstantPoolSize || nidx == StackSize) return TooComplex;
  double* entry = &ConstantPool[kidx++];
  *entry = value;
  FoldSuffixes(entry);
  afterOperand = true;
  return PushOperand(EntryOf(entry));
}

CompileStatus ReadLiteral() {
  if (afterOperand) return SyntaxError;
  const char* end = LiteralEnd(cursor);
  if (!end) return SyntaxError;
  double value;
  // from_chars reads "." whatever the locale, and reports a value beyond range without trapping.
  std::from_chars_result read = std::from_chars(cursor, end, value);
  if (read.ec != std::errc() || read.ptr != end) return SyntaxError;
  cursor = end;
  return PushConstant(value);
}

CompileStatus ReadVariable(double* slot) {
  if (nidx == StackSize) return TooComplex;
  bool factorial = *cursor == '!';
  OperandEntry entry = EntryOf(slot);
  if (factorial || TopOperator() == PendingNegation) {
    if (CompileStatus status = EmitLoad(slot)) return status;
    entry = OnFpu;
    if (factorial) {
      if (CompileStatus status = EmitFactorial(&entry)) return status;
      ++cursor;
    }
    for (; TopOperator() == PendingNegation; --oidx)
      if (CompileStatus status = EmitNegation()) return status;
  }
  afterOperand = true;
  return PushOperand(entry);
}

// A name means a function when "(" follows it directly, else a constant, else a variable.
CompileStatus ReadName() {
  if (afterOperand) return SyntaxError;
  const char* start = cursor;
  while (IsLetter(*cursor) || IsDigit(*cursor)) ++cursor;
  std::size_t length = static_cast<std::size_t>(cursor - start);
  bool call = *cursor == '(';
  if (length >= NameBufferSize) return call ? UnknownFunction : UnknownVariable;
  std::memcpy(NameBuffer, start, length);
  NameBuffer[length] = '\0';
  if (call) {
    int function = FindFunction(NameBuffer);
    if (function < 0) function = FindExternalFunction(NameBuffer);
    if (function < 0) return UnknownFunction;
    if (CompileStatus status = PushOperand(function)) return status;
    return OpenLevel(CallMarker);
  }
  if (const double* constant = FindConstant(NameBuffer)) return PushConstant(*constant);
  if (double* slot = FindVariable(NameBuffer)) return ReadVariable(slot);
  return UnknownVariable;
}

// Ends an argument of the call directly around it, spilling it if it is on the FPU stack.
CompileStatus ReadComma() {
  if (!afterOperand) return SyntaxError;
  if (CompileStatus status = ReduceBinaryOperators()) return status;
  if (TopOperator() != CallMarker) return SyntaxError;
  int arguments = ArgCommas[pidx] + 1;
  int function = static_cast<int>(OperandStack[nidx - arguments - 1]);
  if (arguments >= ArgumentCount(function)) return SyntaxError;
  if (OperandStack[nidx - 1] == OnFpu) {
    if (tidx == TempPoolSize) return TooComplex;
    if (CompileStatus status = EmitSpill(&OperandStack[nidx - 1], &TempPool[tidx])) return status;
    ++tidx;
  }
  ++ArgCommas[pidx];
  afterOperand = false;
  ++cursor;
  return NoError;
}

bool AllConstants(const OperandEntry* entries, int count) {
  for (int i = 0; i < count; ++i)
    if (!IsConstant(entries[i], kidx)) return false;
  return true;
}

// Closes the call whose marker is on top. A built-in call on constants folds and completes the
// ")" token (*folded); any other call is emitted and the ")" goes on as for a group.
CompileStatus FinishCall(bool* folded) {
  int count = ArgCommas[pidx] + 1;
  OperandEntry* arguments = &OperandStack[nidx - count];
  int function = static_cast<int>(arguments[-1]);
  if (count != ArgumentCount(function)) return SyntaxError;
  *folded = function < FirstExtendedFunction && AllConstants(arguments, count);
  if (*folded) {
    ++cursor;
    --oidx;
    double* first = SlotOf(arguments[0]);
    FoldCall(function, first, count == 2 ? SlotOf(arguments[1]) : nullptr);
    FoldSuffixes(first);
    arguments[-1] = arguments[0];
    --pidx;
    afterOperand = true;
  } else {
    if (CompileStatus status = EmitCall(function, arguments, count)) return status;
    arguments[-1] = OnFpu;
  }
  nidx -= count;
  return NoError;
}

CompileStatus CloseParenthesis() {
  if (!afterOperand) return SyntaxError;
  while (TopOperator() != GroupMarker && TopOperator() != CallMarker) {
    if (oidx < 1) return UnmatchedParenthesis;
    if (CompileStatus status = Reduce()) return status;
  }
  if (TopOperator() == CallMarker) {
    bool folded;
    if (CompileStatus status = FinishCall(&folded)) return status;
    if (folded) return NoError;
  }
  ++cursor;
  OperandEntry* top = &OperandStack[nidx - 1];
  if (*cursor == '!') {
    if (CompileStatus status = EmitFactorial(top)) return status;
    ++cursor;
  }
  for (--oidx; TopOperator() == PendingNegation; --oidx)
    if (CompileStatus status = EmitGroupNegation(top)) return status;
  --pidx;
  afterOperand = true;
  return NoError;
}

// A binary operator: reduces the pending ones that bind at least as tightly (^ on ^ waits,
// grouping to the right), then waits itself.
CompileStatus ReadOperator() {
  if (!afterOperand) return InvalidOperator;
  int code = OperatorIndex(*cursor);
  if (!IsBinaryOperator(code)) return InvalidOperator;
  afterOperand = false;
  int precedence = Precedence[code];
  int top = Precedence[TopOperator()];
  if (precedence <= top && !(precedence == PowerPrecedence && top == PowerPrecedence)) {
    do {
      if (CompileStatus status = Reduce()) return status;
    } while (precedence <= Precedence[TopOperator()]);
  }
  if (CompileStatus status = PushOperator(code)) return status;
  ++cursor;
  return NoError;
}

CompileStatus ReadSymbol() {
  char c = *cursor;
  if (!afterOperand && (c == '-' || c == '+')) {
    ++cursor;
    return c == '-' ? PushOperator(PendingNegation) : NoError;
  }
  if (c == '(') return afterOperand ? SyntaxError : OpenLevel(GroupMarker);
  if (c == ',') return ReadComma();
  if (c == ')') return CloseParenthesis();
  return ReadOperator();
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
// missing last operand: "(3-" is an unmatched parenthesis, "2+3*" a syntax error.
CompileStatus FinishText(double* result) {
  Trace({{"kidx", kidx}, {"tidx", tidx}, {"nidx", nidx}, {"oidx", oidx}});
  if (fstkmax > MaxFpuDepth) return FpuOverrun;
  while (nidx >= 2 && IsBinaryOperator(TopOperator()))
    if (CompileStatus status = Reduce()) return status;
  if (pidx != 0) return UnmatchedParenthesis;
  if (!afterOperand) return SyntaxError;
  // The closing reductions can raise the depth too.
  if (fstkmax > MaxFpuDepth) return FpuOverrun;
  if (CompileStatus status = EmitEnd(OperandStack[0], result)) return status;
  Trace({{"cidx", cidx}, {"fstk", fstk}, {"fstkmax", fstkmax}});
  return NoError;
}

CompileStatus Compile(double* result) {
  while (*cursor != '\0') {
    while (IsWhiteSpace(*cursor)) ++cursor;
    *position = static_cast<int>(cursor - text);
    char c = *cursor;
    if (c == '\0') break;
    CompileStatus status;
    if (IsDigit(c) || c == '.')
      status = ReadLiteral();
    else if (IsLetter(c))
      status = ReadName();
    else
      status = ReadSymbol();
    if (status != NoError) return status;
  }
  return FinishText(result);
}

}  // namespace

CompileStatus CompileExpression(const char* formula, unsigned char* code, double* result, int* token_position) {
  text = formula;
  cursor = formula;
  position = token_position;
  StartCode(code);
  std::memset(result, 0, sizeof(double));
  kidx = 0;
  tidx = 0;
  nidx = 0;
  oidx = 0;
  pidx = 0;
  ArgCommas[0] = 0;
  OperatorStack[0] = BottomMarker;
  afterOperand = false;
  return Compile(result);
}
