/*
 * Runs a long stream of generated Evaluate commands on the program's window and tallies outcomes,
 * violations and memory. KeepFreedMemoryInTheProcess belongs before everything else, since it may
 * replace the process. RunSoak then measures after a warm-up and again at the end, and MemoryGrew
 * compares the two.
 */
#include "tests/endurance/soak.h"

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <random>
#include <sstream>
#include <unistd.h>

#include "tests/support/process_memory.h"
#include "tests/support/silenced_output.h"

namespace {

// Without the per-thread cache, freed blocks go straight back to the arena; the high trim
// threshold keeps the heap's top in the process, and requests under 2 MiB normally get no mapping
// of their own.
const char KeepingTunables[] =
    "glibc.malloc.tcache_count=0:glibc.malloc.trim_threshold=2147483647:"
    "glibc.malloc.mmap_threshold=2097152";

// The fields' buffers follow their texts' lengths: park them on fixed texts before the heap is
// measured, so that only memory the commands kept shows.
void ParkFields(TForm1& form) {
  for (TEdit* field : {form.Edit3, form.Edit4, form.Edit1, form.Edit2}) field->value("0");
}

}  // namespace

void KeepFreedMemoryInTheProcess(char** argv) {
  const char* tunables = std::getenv("GLIBC_TUNABLES");
  // glibc reads its tunables only at process start, hence the restart below. This test ends it in
  // the second process; without it the program would restart forever.
  if (tunables && std::strcmp(tunables, KeepingTunables) == 0) return;
  setenv("GLIBC_TUNABLES", KeepingTunables, 1);
  execv("/proc/self/exe", argv);
  // Reached only when execv fails.
  std::perror("cannot start again with the allocator's tunables");
  std::exit(1);
}

// warm_up must lie from 0 to commands - 1, or the figures after the warm-up are never taken.
SoakFigures RunSoak(TForm1& form, BoxRecorder& recorder, unsigned seed, long commands, long warm_up) {
  SoakFigures figures;
  std::mt19937 random(seed);
  SilencedStandardOutput silence;
  const auto start = std::chrono::steady_clock::now();
  figures.resident_at_start = ResidentBytes();
  for (long i = 0; i < commands; ++i) {
    if (i == warm_up) {
      ParkFields(form);
      figures.mappings_after_warm_up = CountMappings(ReadMappings()).mappings;
      figures.resident_after_warm_up = ResidentBytes();
      figures.heap_after_warm_up = HeapBytesInUse();
    }
    const GeneratedCommand command = GenerateCommand(random);
    // The triggers take turns by index and draw nothing from random, so the texts of a seed do not
    // depend on them.
    const auto trigger = static_cast<CommandTrigger>(i % CommandTriggerCount);
    CommandReport report = RunCheckedCommand(form, command.texts, trigger, recorder);
    CheckExpectation(command.expected, report);
    ++figures.commands;
    ++figures.outcomes[report.outcome];
    ++figures.kinds[command.kind];
    for (const std::string& violation : report.violations) {
      ++figures.violation_count;
      // Counting goes on past the limit while the list stops, so many violations cannot swell the
      // heap being measured.
      if (figures.first_violations.size() < MaxKeptViolations)
        figures.first_violations.push_back(std::string(TextKindName[command.kind]) + ": " + violation);
    }
  }
  ParkFields(form);
  figures.mappings_at_end = CountMappings(ReadMappings()).mappings;
  figures.resident_at_end = ResidentBytes();
  figures.heap_at_end = HeapBytesInUse();
  figures.seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
  return figures;
}

// Any one of the three is enough. Mappings have no allowance, so a single additional one counts as
// growth.
bool MemoryGrew(const SoakFigures& figures) {
  return figures.mappings_at_end > figures.mappings_after_warm_up ||
         figures.heap_at_end > figures.heap_after_warm_up + AllowedHeapGrowth ||
         figures.resident_at_end > figures.resident_after_warm_up + AllowedResidentGrowth;
}

// Resident sizes are cut to whole KiB, so a smaller change may not show.
std::string DescribeFigures(const SoakFigures& figures) {
  std::ostringstream text;
  text << figures.commands << " commands in " << figures.seconds << " s\n";
  for (int kind = 0; kind < OutcomeKindCount; ++kind)
    text << "  " << OutcomeKindName[kind] << ": " << figures.outcomes[kind] << "\n";
  text << "texts by kind:\n";
  for (int kind = 0; kind < TextKindCount; ++kind)
    text << "  " << TextKindName[kind] << ": " << figures.kinds[kind] << "\n";
  text << "mappings after warm-up " << figures.mappings_after_warm_up << ", at end " << figures.mappings_at_end << "\n";
  text << "resident memory at start " << figures.resident_at_start / 1024 << " KiB, after warm-up "
       << figures.resident_after_warm_up / 1024 << " KiB, at end " << figures.resident_at_end / 1024 << " KiB\n";
  text << "heap in use after warm-up " << figures.heap_after_warm_up << " bytes, at end " << figures.heap_at_end << " bytes\n";
  text << "violations: " << figures.violation_count << "\n";
  for (const std::string& violation : figures.first_violations) text << "  " << violation << "\n";
  return text.str();
}
