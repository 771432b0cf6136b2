// The program's windows, created in a test program as the program's entry point creates them.
#pragma once

#include "app/main_window.h"
#include "tests/support/gui_events.h"

// Creates the program's application object, main window and About box as its entry point does,
// with the boxes of the start-up recorded by recorder; returns the main window.
TForm1& StartProgramWindow(BoxRecorder& recorder);
