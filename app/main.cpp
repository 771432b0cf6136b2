// Quorvane: integrates a typed formula between two typed limits.
#include "app/about.h"
#include "app/main_window.h"
#include "compiler/compiler.h"
#include "platform/errors.h"
#include "platform/forms.h"
#include "platform/trace.h"

int main() {
  CompilerTrace = WriteTrace;
  try {
    Application.Initialize();
    Application.HelpFile = "quorv.hlp";
    Application.CreateForm(Form1);
    Application.CreateForm(AboutBox);
    Application.Run();
  } catch (const Exception& error) {
    Application.ShowException(error);
  }
  return 0;
}
