// Helpers of the GUI tests: recorded message boxes, and keys and clicks delivered to windows as
// the display would deliver them.
#pragma once

#include <FL/Fl.H>

#include <functional>
#include <string>
#include <vector>

#include "platform/forms.h"

struct RecordedBox {
  std::string caption;
  std::string text;
  TMessageIcon icon;
};

// Records every message and error box instead of showing it, while it exists.
class BoxRecorder {
 public:
  BoxRecorder();
  ~BoxRecorder();
  std::vector<RecordedBox> boxes;
};

// Delivers a key press to window, with the keyboard focus on focus unless it is null.
void PressKey(Fl_Window* window, Fl_Widget* focus, int key, const char* text, int state = 0);

// Presses and releases the left mouse button in the middle of widget.
void ClickOn(Fl_Window* window, Fl_Widget* widget);

// Runs check once a modal window is shown (from a timer of that window's event loop).
void WhenModal(std::function<void(Fl_Window* modal)> check);

// The shown window with this caption, or null.
Fl_Window* ShownWindowTitled(const char* title);

// A result's tooltip without the line that gives the value in full ("\n= 0.33333333333333326"),
// whose last digits are the quadrature's.
std::string WithoutFullValue(const std::string& tooltip);
