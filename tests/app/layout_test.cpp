// The windows' captions in the font that stands in for Helvetica on this machine. CTest runs this
// once for each font the package accepts, with a fontconfig setup that holds only that font
// (QUORVANE_EXPECTED_FONT names its family).
#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "app/about.h"
#include "app/main_window.h"
#include "app/start_program.h"

#include <FL/Fl.H>
#include <FL/Fl_Group.H>
#include <FL/fl_draw.H>

namespace {

struct Rect {
  int x, y, w, h;
};

bool Overlap(const Rect& a, const Rect& b) {
  return a.x < b.x + b.w && b.x < a.x + a.w && a.y < b.y + b.h && b.y < a.y + a.h;
}

bool Inside(const Rect& inner, const Rect& outer) {
  return inner.x >= outer.x && inner.y >= outer.y && inner.x + inner.w <= outer.x + outer.w &&
         inner.y + inner.h <= outer.y + outer.h;
}

Rect Bounds(Fl_Widget* widget) {
  if (widget->as_window()) return {0, 0, widget->w(), widget->h()};
  return {widget->x(), widget->y(), widget->w(), widget->h()};
}

// Where FLTK draws a widget's caption inside it (Fl_Widget::draw_label and fl_draw's alignment).
Rect Caption(const Fl_Widget* widget) {
  int x = widget->x() + Fl::box_dx(widget->box()), y = widget->y() + Fl::box_dy(widget->box());
  int w = widget->w() - Fl::box_dw(widget->box()), h = widget->h() - Fl::box_dh(widget->box());
  const Fl_Align align = widget->align();
  if (w > 11 && (align & (FL_ALIGN_LEFT | FL_ALIGN_RIGHT))) {
    x += 3;
    w -= 6;
  }
  fl_font(widget->labelfont(), widget->labelsize());
  int text_w = (align & FL_ALIGN_WRAP) ? w : 0, text_h = 0;
  fl_measure(widget->label(), text_w, text_h, 0);
  const int left = (align & FL_ALIGN_LEFT) ? x : x + (w - text_w) / 2;
  const int top = (align & FL_ALIGN_TOP) ? y : y + (h - text_h) / 2;
  return {left, top, text_w, text_h};
}

// Every shown widget of the window, each with the group that holds it.
void Collect(Fl_Group* group, std::vector<std::pair<Fl_Widget*, Fl_Group*>>& widgets) {
  for (int i = 0; i < group->children(); ++i) {
    Fl_Widget* child = group->child(i);
    if (!child->visible()) continue;
    widgets.push_back({child, group});
    if (Fl_Group* inner = child->as_group()) Collect(inner, widgets);
  }
}

std::string HelveticaFamily() {
  std::string family;
  if (FILE* answer = popen("fc-match -f '%{family}' Helvetica", "r")) {
    char buffer[256];
    while (std::fgets(buffer, sizeof buffer, answer)) family += buffer;
    pclose(answer);
  }
  return family;
}

// No caption runs into another control or past the window or panel that holds it; a word-wrapped
// caption keeps to the height it was given.
void CheckCaptions(Fl_Window* window) {
  std::vector<std::pair<Fl_Widget*, Fl_Group*>> widgets;
  Collect(window, widgets);
  for (const auto& [widget, holder] : widgets) {
    if (!widget->label() || !*widget->label()) continue;
    SCOPED_TRACE(std::string(window->label()) + ": \"" + widget->label() + "\"");
    const Rect caption = Caption(widget);
    EXPECT_TRUE(Inside(caption, Bounds(holder)))
        << "caption " << caption.w << " x " << caption.h << " at " << caption.x << ", " << caption.y;
    if (widget->align() & FL_ALIGN_WRAP) {
      EXPECT_LE(caption.h, widget->h());
    }
    for (const auto& [other, other_holder] : widgets) {
      if (other == widget || other == holder || other->as_group()) continue;
      EXPECT_FALSE(Overlap(caption, Bounds(other))) << "runs into \"" << (other->label() ? other->label() : "")
                                                    << "\" at " << other->x() << ", " << other->y();
    }
  }
}

TEST(Layout, CaptionsFitTheirPlacesInTheFontThatStandsInForHelvetica) {
  const char* expected = std::getenv("QUORVANE_EXPECTED_FONT");
  ASSERT_NE(expected, nullptr) << "run through CTest, which sets the font";
  ASSERT_EQ(HelveticaFamily(), expected);

  StartProgram();
  fl_open_display();
  CheckCaptions(Form1);
  CheckCaptions(AboutBox);
}

}  // namespace
