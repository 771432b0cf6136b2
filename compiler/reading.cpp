#include "compiler/reading.h"

#include <cstring>

namespace {

// What a piece of the reading is, for the parentheses it needs when it becomes an operand.
enum PieceKind {
  AtomPiece,        // a literal or name as typed
  CallPiece,        // a call the compiler emitted
  FoldedCallPiece,  // a call of constants the compiler folded
  CompoundPiece,    // an operator's or a suffix's result
  CallNamePiece,    // the name of a call whose arguments follow
};

struct Piece {
  std::size_t start;  // in Text; a piece runs to the next piece's start
  PieceKind kind;
};

// Each operand and each open call is a piece; they nest no deeper than the compiler's stacks.
constexpr int MaxPieces = 2 * 80;

char Text[ReadingSize];
std::size_t TextLength;
Piece Pieces[MaxPieces];
int PieceCount;
bool Broken;  // a step did not fit or did not match the pieces

// The slots of the variables the formula names, each once.
constexpr int MaxVariablesRead = 100;
const double* VariablesRead[MaxVariablesRead];
int VariablesReadCount;

// Notes the variable an operand names, if it names one (a constant takes precedence, as in the
// compiler's lookup).
void NoteVariable(const char* text, std::size_t length) {
  char name[ReadingSize];
  if (length >= sizeof name) return;
  std::memcpy(name, text, length);
  name[length] = '\0';
  const double* slot = FindConstant(name) ? nullptr : FindVariable(name);
  if (!slot) return;
  for (int i = 0; i < VariablesReadCount; ++i)
    if (VariablesRead[i] == slot) return;
  if (VariablesReadCount < MaxVariablesRead) VariablesRead[VariablesReadCount++] = slot;
}

// A piece's text in scratch, length bytes; the pieces from first on are replaced by it.
char Scratch[ReadingSize];

std::size_t EndOf(int piece) { return piece + 1 < PieceCount ? Pieces[piece + 1].start : TextLength; }

// Appends to the scratch text at *length; false when it would not fit.
bool Put(std::size_t* length, const char* text, std::size_t size) {
  if (*length + size >= ReadingSize) return false;
  std::memcpy(Scratch + *length, text, size);
  *length += size;
  return true;
}

bool PutPiece(std::size_t* length, int piece) {
  return Put(length, Text + Pieces[piece].start, EndOf(piece) - Pieces[piece].start);
}

// The piece as an operand of an operator: in parentheses unless it is one already.
bool PutOperand(std::size_t* length, int piece) {
  if (Pieces[piece].kind != CompoundPiece) return PutPiece(length, piece);
  return Put(length, "(", 1) && PutPiece(length, piece) && Put(length, ")", 1);
}

// Replaces the pieces from first on by the scratch text, one piece of kind.
void Replace(int first, std::size_t length, PieceKind kind) {
  const std::size_t start = Pieces[first].start;
  std::memcpy(Text + start, Scratch, length);
  TextLength = start + length;
  Pieces[first].kind = kind;
  PieceCount = first + 1;
}

bool Push(const char* text, std::size_t length, PieceKind kind) {
  if (PieceCount == MaxPieces || TextLength + length >= ReadingSize) return false;
  Pieces[PieceCount++] = {TextLength, kind};
  std::memcpy(Text + TextLength, text, length);
  TextLength += length;
  return true;
}

// A suffix or sign on the last piece: as typed on an operand being read ("-x", "2!"), around
// the parentheses of a closed group ("-(x+1)", "(x)!"); a closed call needs none.
bool Apply(const char* prefix, const char* suffix, bool on_group) {
  if (PieceCount == 0) return false;
  const int last = PieceCount - 1;
  const bool parentheses = on_group && Pieces[last].kind != CallPiece;
  std::size_t length = 0;
  if (!Put(&length, prefix, std::strlen(prefix)) || (parentheses && !Put(&length, "(", 1)) ||
      !PutPiece(&length, last) || (parentheses && !Put(&length, ")", 1)) ||
      !Put(&length, suffix, std::strlen(suffix)))
    return false;
  Replace(last, length, CompoundPiece);
  return true;
}

bool ApplyBinary(int code) {
  if (PieceCount < 2 || Pieces[PieceCount - 2].kind == CallNamePiece) return false;
  const int left = PieceCount - 2;
  const char symbol = " +-*/^"[code];
  std::size_t length = 0;
  if (!PutOperand(&length, left) || !Put(&length, &symbol, 1) || !PutOperand(&length, left + 1)) return false;
  Replace(left, length, CompoundPiece);
  return true;
}

bool CloseCall(int count, bool folded) {
  const int name = PieceCount - count - 1;
  if (count < 1 || name < 0 || Pieces[name].kind != CallNamePiece) return false;
  std::size_t length = 0;
  if (!PutPiece(&length, name) || !Put(&length, "(", 1)) return false;
  for (int argument = name + 1; argument < PieceCount; ++argument)
    if ((argument > name + 1 && !Put(&length, ",", 1)) || !PutPiece(&length, argument)) return false;
  if (!Put(&length, ")", 1)) return false;
  Replace(name, length, folded ? FoldedCallPiece : CallPiece);
  return true;
}

bool Take(const ReadingStep& step) {
  const std::size_t length = static_cast<std::size_t>(step.length);
  switch (step.kind) {
    case OperandStep:        NoteVariable(step.text, length); return Push(step.text, length, AtomPiece);
    case CallOpenStep:       return Push(step.text, length, CallNamePiece);
    case CallCloseStep:      return CloseCall(step.count, step.code != 0);
    case ReadFactorialStep:  return Apply("", "!", false);
    case ReadNegationStep:   return Apply("-", "", false);
    case GroupFactorialStep: return Apply("", "!", true);
    case GroupNegationStep:  return Apply("-", "", true);
    case BinaryStep:         return ApplyBinary(step.code);
  }
  return false;
}

}  // namespace

void StartReading() {
  TextLength = 0;
  PieceCount = 0;
  Broken = false;
  VariablesReadCount = 0;
}

void RecordReadingStep(const ReadingStep& step) {
  if (!Broken && !Take(step)) Broken = true;
}

const char* FormulaAsRead() {
  if (Broken || PieceCount != 1 || Pieces[0].kind == CallNamePiece) return nullptr;
  Text[TextLength] = '\0';
  return Text;
}

bool FormulaReadsVariable(const char* name) {
  if (!FormulaAsRead()) return true;
  const double* slot = FindVariable(name);
  for (int i = 0; i < VariablesReadCount; ++i)
    if (VariablesRead[i] == slot) return true;
  return false;
}
