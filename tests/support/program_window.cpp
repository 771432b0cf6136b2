/*
 * Empties the recorder, runs StartProgram and hands back Form1.
 */
#include "tests/support/program_window.h"

#include "app/start_program.h"

TForm1& StartProgramWindow(BoxRecorder& recorder) {
  recorder.boxes.clear();
  StartProgram();
  return *Form1;
}
