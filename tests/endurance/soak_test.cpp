/*
 * Runs a short soak with a fixed seed and judges its figures.
 */
#include <gtest/gtest.h>

#include "tests/endurance/program_under_test.h"
#include "tests/endurance/soak.h"

namespace {

TEST(Soak, EveryCommandHasOneOutcomeAndLeavesTheMachineAsItWas) {
  // Memory is compared over the last 3000 commands: two bytes kept by each, 6000, exceed
  // AllowedHeapGrowth.
  const SoakFigures figures = RunSoak(*Form1, *ProgramBoxes, 20261222, 4000, 1000);
  EXPECT_EQ(figures.violation_count, 0) << DescribeFigures(figures);
  for (OutcomeKind kind : {ResultShown, MessageShown, ErrorShown})
    EXPECT_GT(figures.outcomes[kind], 0) << OutcomeKindName[kind] << "\n" << DescribeFigures(figures);
  EXPECT_FALSE(MemoryGrew(figures)) << DescribeFigures(figures);
}

}  // namespace
