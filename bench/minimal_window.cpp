// The yardstick of the start-up benchmark: the least FLTK program that shows a window of the
// main window's size with the start-up result in a field.
#include <FL/Fl.H>
#include <FL/Fl_Output.H>
#include <FL/Fl_Window.H>

int main() {
  Fl_Window window(381, 248, "Minimal");
  Fl_Output result(40, 171, 121, 21);
  result.value("0.33333333333333");
  window.end();
  window.show();
  return Fl::run();
}
