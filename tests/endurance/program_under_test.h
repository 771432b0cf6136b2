// The program's main window, created once for the whole test run as the entry point creates it,
// with every message and error box recorded.
#pragma once

#include "app/main_window.h"
#include "tests/support/gui_events.h"

extern BoxRecorder* ProgramBoxes;
