// The formula as the compiler read it, fully parenthesised ("exp(-x^2)" reads as
// "exp((-x)^2)"), put together from the compiler's own reading steps (CompilerReading), so that
// it shows how the compiler grouped the text and not how another parser would. Compiled again,
// the reading gives the same code as the formula.
//
// A reading is held in a FormulaReading that the caller owns, of fixed size and owning nothing:
// the steps arrive while a compilation runs under the fault guard, which may skip its frames, so
// it lives outside them.
#pragma once

#include <cstddef>

#include "compiler/compiler.h"

// The longest reading kept, with its NUL: a 199-character formula reads as at most about 700.
constexpr std::size_t ReadingSize = 2048;

// What a piece of the reading is, for the parentheses it needs when it becomes an operand.
enum ReadingPieceKind {
  AtomPiece,        // a literal or name as typed
  CallPiece,        // a call the compiler emitted
  FoldedCallPiece,  // a call of constants the compiler folded
  CompoundPiece,    // an operator's or a suffix's result
  CallNamePiece,    // the name of a call whose arguments follow
};

struct ReadingPiece {
  std::size_t start;  // in the text; a piece runs to the next piece's start
  ReadingPieceKind kind;
};

// Each operand and each open call is a piece; they nest no deeper than the compiler's stacks.
constexpr int MaxReadingPieces = 2 * 80;
// The variables a formula names, each once.
constexpr int MaxVariablesRead = 100;

// One compilation's reading as it is put together.
struct FormulaReading {
  std::size_t text_length;
  ReadingPiece pieces[MaxReadingPieces];
  int piece_count;
  bool broken;  // a step did not fit or did not match the pieces
  const double* variables_read[MaxVariablesRead];  // the slots of the variables the operands name
  int variables_read_count;
  char scratch[ReadingSize];  // a piece being put together from the last ones
  // The pieces, one after the other, NUL-terminated; last, so that a write past it would leave
  // the object, where the sanitizer build sees it.
  char text[ReadingSize];
};

// Starts reading into reading, forgetting what it held; returns the hook to set as
// CompilerReading, through which the next compilation's steps make the new reading.
ReadingHook StartReading(FormulaReading* reading);

// The reading, once the compilation whose steps it took succeeded; null when its steps did not
// make one whole formula or did not fit ReadingSize: a reading is whole or there is none.
const char* FormulaAsRead(const FormulaReading& reading);

// Whether the formula read names the variable name among its operands; true when there is no
// reading to tell.
bool FormulaReadsVariable(const FormulaReading& reading, const char* name);
