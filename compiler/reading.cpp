/*
 * Keeps the formula's text as a stack of pieces laid end to end in one buffer. Steps arriving
 * through the hook from StartReading either push a piece (an operand or a call's name) or merge
 * the topmost pieces into one, which is put together in scratch and copied back over them. A step
 * that cannot be applied sets broken, and later steps are ignored until the next StartReading. A
 * whole formula therefore ends as a single piece, which FormulaAsRead checks before giving out the
 * text and FormulaReadsVariable checks before trusting the noted slots.
 */
#include "compiler/reading.h"

#include <cstring>

namespace {

// Notes the variable an operand names, if it names one (a constant takes precedence, as in the
// compiler's lookup).
void NoteVariable(FormulaReading& reading, const char* text, std::size_t length) {
  char name[ReadingSize];
  // An operand this long goes unnoted, but Push refuses it too, so the reading breaks and
  // FormulaReadsVariable answers true.
  if (length >= sizeof name) return;
  std::memcpy(name, text, length);
  name[length] = '\0';
  const double* slot = FindConstant(name) ? nullptr : FindVariable(name);
  if (!slot) return;
  for (int i = 0; i < reading.variables_read_count; ++i)
    if (reading.variables_read[i] == slot) return;
  if (reading.variables_read_count < MaxVariablesRead) reading.variables_read[reading.variables_read_count++] = slot;
}

// Pieces leave no gaps, so the next start, or text_length for the last piece, serves as the end.
std::size_t EndOf(const FormulaReading& reading, int piece) {
  return piece + 1 < reading.piece_count ? reading.pieces[piece + 1].start : reading.text_length;
}

// Appends to the scratch text at *length; false when it would not fit.
bool Put(FormulaReading& reading, std::size_t* length, const char* text, std::size_t size) {
  if (*length + size >= ReadingSize) return false;
  std::memcpy(reading.scratch + *length, text, size);
  *length += size;
  return true;
}

// Copies from text to scratch only, so text stays intact until Replace, even when a later part
// does not fit.
bool PutPiece(FormulaReading& reading, std::size_t* length, int piece) {
  const std::size_t start = reading.pieces[piece].start;
  return Put(reading, length, reading.text + start, EndOf(reading, piece) - start);
}

// The piece as an operand of an operator: in parentheses unless it is one already.
bool PutOperand(FormulaReading& reading, std::size_t* length, int piece) {
  if (reading.pieces[piece].kind != CompoundPiece) return PutPiece(reading, length, piece);
  return Put(reading, length, "(", 1) && PutPiece(reading, length, piece) && Put(reading, length, ")", 1);
}

// Replaces the pieces from first on by the scratch text, one piece of kind; false when the text
// would then not fit.
bool Replace(FormulaReading& reading, int first, std::size_t length, ReadingPieceKind kind) {
  const std::size_t start = reading.pieces[first].start;
  if (start + length >= ReadingSize) return false;
  std::memcpy(reading.text + start, reading.scratch, length);
  reading.text_length = start + length;
  reading.text[reading.text_length] = '\0';
  reading.pieces[first].kind = kind;
  // Drops the merged pieces from the stack; those below first keep their starts because their text
  // has not moved.
  reading.piece_count = first + 1;
  return true;
}

bool Push(FormulaReading& reading, const char* text, std::size_t length, ReadingPieceKind kind) {
  if (reading.piece_count == MaxReadingPieces || reading.text_length + length >= ReadingSize) return false;
  reading.pieces[reading.piece_count++] = {reading.text_length, kind};
  std::memcpy(reading.text + reading.text_length, text, length);
  reading.text_length += length;
  reading.text[reading.text_length] = '\0';
  return true;
}

// A suffix or sign on the last piece: as typed on an operand being read ("-x", "2!"), around
// the parentheses of a closed group ("-(x+1)", "(x)!"); a closed call needs none.
bool Apply(FormulaReading& reading, const char* prefix, const char* suffix, bool on_group) {
  if (reading.piece_count == 0) return false;
  const int last = reading.piece_count - 1;
  // A folded call is not a CallPiece, so it does get parentheses: a group factorial gives
  // "sin(x)!" for an emitted call but "(sin(1))!" for a folded one.
  const bool parentheses = on_group && reading.pieces[last].kind != CallPiece;
  std::size_t length = 0;
  return Put(reading, &length, prefix, std::strlen(prefix)) && (!parentheses || Put(reading, &length, "(", 1)) &&
         PutPiece(reading, &length, last) && (!parentheses || Put(reading, &length, ")", 1)) &&
         Put(reading, &length, suffix, std::strlen(suffix)) && Replace(reading, last, length, CompoundPiece);
}

bool ApplyBinary(FormulaReading& reading, int code) {
  if (reading.piece_count < 2 || reading.pieces[reading.piece_count - 2].kind == CallNamePiece) return false;
  const int left = reading.piece_count - 2;
  // Codes 1 to 5 index the symbols and the blank fills index 0. With the pieces "-x" (compound)
  // and "2", code 5 gives "(-x)^2".
  const char symbol = " +-*/^"[code];
  std::size_t length = 0;
  return PutOperand(reading, &length, left) && Put(reading, &length, &symbol, 1) &&
         PutOperand(reading, &length, left + 1) && Replace(reading, left, length, CompoundPiece);
}

bool CloseCall(FormulaReading& reading, int count, bool folded) {
  // The name lies just below its count arguments: for "pow", "x", "2" and a count of 2, name is 3
  // - 2 - 1 = 0 and the result is "pow(x,2)". Arguments need no parentheses, since commas separate
  // them.
  const int name = reading.piece_count - count - 1;
  if (count < 1 || name < 0 || reading.pieces[name].kind != CallNamePiece) return false;
  std::size_t length = 0;
  if (!PutPiece(reading, &length, name) || !Put(reading, &length, "(", 1)) return false;
  for (int argument = name + 1; argument < reading.piece_count; ++argument)
    if ((argument > name + 1 && !Put(reading, &length, ",", 1)) || !PutPiece(reading, &length, argument))
      return false;
  return Put(reading, &length, ")", 1) && Replace(reading, name, length, folded ? FoldedCallPiece : CallPiece);
}

bool Take(FormulaReading& reading, const ReadingStep& step) {
  const std::size_t length = static_cast<std::size_t>(step.length);
  switch (step.kind) {
    case OperandStep:
      NoteVariable(reading, step.text, length);
      return Push(reading, step.text, length, AtomPiece);
    case CallOpenStep:       return Push(reading, step.text, length, CallNamePiece);
    // Here code tells whether the call was folded; in a BinaryStep it is the operator.
    case CallCloseStep:      return CloseCall(reading, step.count, step.code != 0);
    case ReadFactorialStep:  return Apply(reading, "", "!", false);
    case ReadNegationStep:   return Apply(reading, "-", "", false);
    case GroupFactorialStep: return Apply(reading, "", "!", true);
    case GroupNegationStep:  return Apply(reading, "-", "", true);
    case BinaryStep:         return ApplyBinary(reading, step.code);
  }
  return false;
}

void RecordReadingStep(void* context, const ReadingStep& step) {
  FormulaReading& reading = *static_cast<FormulaReading*>(context);
  if (!reading.broken && !Take(reading, step)) reading.broken = true;
}

}  // namespace

ReadingHook StartReading(FormulaReading* reading) {
  reading->text_length = 0;
  reading->text[0] = '\0';
  reading->piece_count = 0;
  reading->broken = false;
  reading->variables_read_count = 0;
  return {RecordReadingStep, reading};
}

// The pointer leads into the reading itself, so the next step or StartReading changes the text
// behind it.
const char* FormulaAsRead(const FormulaReading& reading) {
  if (reading.broken || reading.piece_count != 1 || reading.pieces[0].kind == CallNamePiece) return nullptr;
  return reading.text;
}

bool FormulaReadsVariable(const FormulaReading& reading, const char* name) {
  if (!FormulaAsRead(reading)) return true;
  // Slots are compared, not spellings. An unknown name gives null, which matches nothing because
  // NoteVariable stores no null slot.
  const double* slot = FindVariable(name);
  for (int i = 0; i < reading.variables_read_count; ++i)
    if (reading.variables_read[i] == slot) return true;
  return false;
}
