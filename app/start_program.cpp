/*
 * Brings the program up in order: trace hook, toolkit, then forms.
 */
#include "app/start_program.h"

#include "app/about.h"
#include "app/main_window.h"
#include "compiler/compiler.h"
#include "platform/forms.h"
#include "platform/trace.h"

void StartProgram() {
  // Set first, since creating Form1 already compiles formulas, whose trace lines would otherwise
  // miss WriteTrace.
  CompilerTrace = WriteTrace;
  Application.Initialize();
  Application.HelpFile = "quorv.hlp";
  Application.CreateForm(Form1);
  Application.CreateForm(AboutBox);
}
