// libFuzzer target: the three field texts of the main window through the whole Evaluate command
// (number check, compilation, run, quadrature, formatting), started as the user starts it.
// The input is lower, NUL, upper, NUL, integrand, and the Plot window is open for the command when
// anything follows a third NUL. Every command must leave what tests/endurance checks after each
// command of the soak. Inputs worth keeping go to tests/fuzz/evaluate_corpus,
// which the endurance tests replay.
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>

#include "tests/endurance/evaluate_command.h"
#include "tests/support/program_window.h"

namespace {

TForm1* form;
BoxRecorder* recorder;

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  // The trace lines of millions of compilations are of no interest.
  if (!std::freopen("/dev/null", "w", stdout)) std::abort();
  recorder = new BoxRecorder;
  form = &StartProgramWindow(*recorder);
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const FuzzInput input = ReadFuzzInput(data, size);
  SetPlotOpen(*form, input.plot_open, *recorder);
  const auto trigger = static_cast<CommandTrigger>(size % CommandTriggerCount);
  const CommandReport report = RunCheckedCommand(*form, input.texts, trigger, *recorder);
  if (report.violations.empty()) return 0;
  for (const std::string& violation : report.violations) std::fprintf(stderr, "violated: %s\n", violation.c_str());
  std::abort();
}
