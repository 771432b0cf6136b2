// The state of the program when its start-up, run as the program runs it, reached the event loop.
#pragma once

#include <string>
#include <vector>

#include <FL/Enumerations.H>

#include "tests/support/gui_events.h"

struct StartUpState {
  std::vector<RecordedBox> boxes;
  bool main_form_visible;
  std::string lower, upper, integrand, result, result_tooltip;
  Fl_Color result_colour;
};

extern StartUpState StartUp;
