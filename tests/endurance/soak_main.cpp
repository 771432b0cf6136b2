// The long soak: Evaluate commands with generated texts on the program's window, every one
// checked, then the figures.
//
//   endurance_soak [commands] [seed]      (defaults: 1000000 commands, seed 1)
//
// Exits non-zero when a command broke a rule or memory grew after the warm-up.
#include <cstdio>
#include <cstdlib>

#include "tests/endurance/soak.h"
#include "tests/support/program_window.h"

int main(int argc, char** argv) {
  KeepFreedMemoryInTheProcess(argv);
  const long commands = argc > 1 ? std::atol(argv[1]) : 1000000;
  const unsigned seed = argc > 2 ? static_cast<unsigned>(std::atol(argv[2])) : 1;
  BoxRecorder recorder;
  TForm1& form = StartProgramWindow(recorder);
  const SoakFigures figures = RunSoak(form, recorder, seed, commands, commands / 10);
  std::printf("%s", DescribeFigures(figures).c_str());
  const bool grew = MemoryGrew(figures);
  if (grew) std::printf("memory grew after the warm-up\n");
  return figures.violation_count == 0 && !grew ? 0 : 1;
}
