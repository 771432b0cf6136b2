#include "tests/support/program_window.h"

#include "app/about.h"

TForm1& StartProgramWindow(BoxRecorder& recorder) {
  recorder.boxes.clear();
  Application.Initialize();
  Application.HelpFile = "quorv.hlp";
  Application.CreateForm(Form1);
  Application.CreateForm(AboutBox);
  return *Form1;
}
