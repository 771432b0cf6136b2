/*
 * Replays stored inputs from a directory through the program's one window: each file is split into
 * three field texts, run with every trigger in both Plot states, and judged by the violations the
 * checked command reports.
 */
#include <gtest/gtest.h>

#include <dirent.h>

#include <algorithm>
#include <fstream>
#include <iterator>

#include "tests/endurance/evaluate_command.h"
#include "tests/endurance/program_under_test.h"
#include "tests/support/silenced_output.h"

namespace {

std::vector<std::string> FilesIn(const std::string& directory) {
  std::vector<std::string> files;
  if (DIR* listing = opendir(directory.c_str())) {
    while (dirent* entry = readdir(listing))
      if (entry->d_name[0] != '.') files.push_back(directory + "/" + entry->d_name);
    closedir(listing);
  }
  // readdir promises no order; sorting keeps the sequence of commands on the shared form
  // repeatable.
  std::sort(files.begin(), files.end());
  return files;
}

// The fuzzer's seeds and every input it ever found at fault, by each of the ways to start the
// command, with the Plot window closed and open.
TEST(FuzzCorpus, EveryKeptInputRunsTheCommandCleanly) {
  const std::vector<std::string> files = FilesIn(EVALUATE_CORPUS_DIR);
  // FilesIn returns an empty list for a directory it cannot open, and the loop would then pass
  // without running anything.
  ASSERT_FALSE(files.empty()) << EVALUATE_CORPUS_DIR;
  SilencedStandardOutput silence;
  for (const std::string& file : files) {
    std::ifstream input(file, std::ios::binary);
    const std::string bytes{std::istreambuf_iterator<char>(input), std::istreambuf_iterator<char>()};
    // Zero bytes separate the fields: "0", 0, "1", 0, "x^2" gives limits 0 and 1 and integrand
    // x^2.
    const FieldTexts texts =
        ReadFuzzInput(reinterpret_cast<const unsigned char*>(bytes.data()), bytes.size()).texts;
    for (bool plot_open : {false, true}) {
      SetPlotOpen(*Form1, plot_open, *ProgramBoxes);
      for (int trigger = 0; trigger < CommandTriggerCount; ++trigger) {
        const CommandReport report =
            RunCheckedCommand(*Form1, texts, static_cast<CommandTrigger>(trigger), *ProgramBoxes);
        // The message is built only on failure, so violations[0] exists.
        EXPECT_TRUE(report.violations.empty())
            << file << (plot_open ? " with the Plot open: " : ": ") << report.violations[0];
      }
    }
  }
  SetPlotOpen(*Form1, false, *ProgramBoxes);
}

}  // namespace
