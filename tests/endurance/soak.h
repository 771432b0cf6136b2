// Many Evaluate commands in a row on the program's window, with generated texts.
#pragma once

#include <string>
#include <vector>

#include "tests/endurance/evaluate_command.h"

struct SoakFigures {
  long commands = 0;
  long outcomes[OutcomeKindCount] = {};
  long kinds[TextKindCount] = {};
  // The process after the warm-up commands and after the last one.
  int mappings_after_warm_up = 0, mappings_at_end = 0;
  long resident_after_warm_up = 0, resident_at_end = 0;
  long resident_at_start = 0;
  long heap_after_warm_up = 0, heap_at_end = 0;
  long violation_count = 0;
  std::vector<std::string> first_violations;  // at most MaxKeptViolations
  double seconds = 0;
};

constexpr std::size_t MaxKeptViolations = 20;

// What the allocator's bookkeeping moves by between two quiet moments without anything kept
// (its free lists, the fields' buffers). A leak of one byte per command passes it in 4096.
constexpr long AllowedHeapGrowth = 4096;
// Pages touched for the first time late (a deeper stack, a heap block split anew). Measured with
// the allocator told to keep its memory (KeepFreedMemoryInTheProcess), so that returned pages do
// not hide growth.
constexpr long AllowedResidentGrowth = 512 * 1024;

// Makes the allocator keep what it is given back and hide nothing in per-thread caches, so that
// memory the commands keep shows in the figures. Glibc reads its tunables only when a process
// starts: a program started without them starts itself again with them (argv is main's).
void KeepFreedMemoryInTheProcess(char** argv);

// Whether the mappings, the heap or the resident memory grew after the warm-up by more than
// the allowances.
bool MemoryGrew(const SoakFigures& figures);

// Runs commands commands drawn from seed, each checked by RunCheckedCommand and against the
// generator's expectation, with the trigger changing from command to command. The figures of
// memory are taken after warm_up commands and at the end.
SoakFigures RunSoak(TForm1& form, BoxRecorder& recorder, unsigned seed, long commands, long warm_up);

// The figures as lines of text, for the test log and the soak command.
std::string DescribeFigures(const SoakFigures& figures);
