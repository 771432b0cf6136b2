/*
 * Drives FLTK windows by filling in the Fl::e_ event fields and calling Fl::handle directly.
 * Message boxes are caught through the ShowMessageBox hook, and a check on a modal window waits in
 * pending_check until a timer finds one.
 */
#include "tests/support/gui_events.h"

#include <cstring>

BoxRecorder::BoxRecorder() {
  ShowMessageBox = [this](const std::string& caption, const std::string& text, TMessageIcon icon) {
    boxes.push_back({caption, text, icon});
  };
}

// The installed lambda holds this, so it must be replaced before boxes is gone.
BoxRecorder::~BoxRecorder() { ShowMessageBox = ModalMessageBox; }

void PressKey(Fl_Window* window, Fl_Widget* focus, int key, const char* text, int state) {
  if (focus) Fl::focus(focus);
  Fl::e_keysym = key;
  Fl::e_text = const_cast<char*>(text);
  Fl::e_length = static_cast<int>(std::strlen(text));
  Fl::e_state = state;
  Fl::handle(FL_KEYBOARD, window);
}

void ClickOn(Fl_Window* window, Fl_Widget* widget) {
  // Widget positions are relative to the window: x 10 and width 80 give 50, or 250 at the root for
  // a window at 200.
  Fl::e_x = widget->x() + widget->w() / 2;
  Fl::e_y = widget->y() + widget->h() / 2;
  Fl::e_x_root = window->x() + Fl::e_x;
  Fl::e_y_root = window->y() + Fl::e_y;
  Fl::e_keysym = FL_Button + FL_LEFT_MOUSE;
  Fl::e_state = FL_BUTTON1;
  Fl::handle(FL_PUSH, window);
  Fl::e_state = 0;
  Fl::handle(FL_RELEASE, window);
}

namespace {

std::function<void(Fl_Window*)> pending_check;

void RunCheckWhenModal(void*) {
  if (!Fl::modal()) {
    Fl::repeat_timeout(0.01, RunCheckWhenModal);
    return;
  }
  // Moved to a local first, so check may call WhenModal again without replacing the function being
  // run.
  auto check = std::move(pending_check);
  check(Fl::modal());
}

}  // namespace

void WhenModal(std::function<void(Fl_Window*)> check) {
  pending_check = std::move(check);
  Fl::add_timeout(0.01, RunCheckWhenModal);
}

Fl_Window* ShownWindowTitled(const char* title) {
  for (Fl_Window* window = Fl::first_window(); window; window = Fl::next_window(window))
    if (window->label() && std::string(window->label()) == title) return window;
  return nullptr;
}

std::string WithoutFullValue(const std::string& tooltip) {
  const std::size_t line = tooltip.rfind("\n= ");
  return line == std::string::npos ? tooltip : tooltip.substr(0, line);
}
