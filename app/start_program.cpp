#include "app/start_program.h"

#include <algorithm>

#include "app/about.h"
#include "app/history_window.h"
#include "app/main_window.h"
#include "app/plot_window.h"
#include "compiler/compiler.h"
#include "platform/forms.h"
#include "platform/trace.h"

void StartProgram() {
  CompilerTrace = WriteTrace;
  // On a small screen the scale goes no further than the largest window fits.
  Application.LargestForm = {std::max({MainWindowSize.width, HistoryWindowSize.width, PlotWindowSize.width}),
                             std::max({MainWindowSize.height, HistoryWindowSize.height, PlotWindowSize.height})};
  Application.Initialize();
  Application.HelpFile = "quorv.hlp";
  Application.CreateForm(Form1);
  Application.CreateForm(AboutBox);
}
