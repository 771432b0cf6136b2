// The windows' captions in the font that stands in for Helvetica on this machine. CTest runs this
// once for each font the package accepts, with a fontconfig setup that holds only that font
// (QUORVANE_EXPECTED_FONT names its family).
#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "app/about.h"
#include "app/history_window.h"
#include "app/main_window.h"
#include "app/start_program.h"

#include <FL/Fl.H>
#include <FL/Fl_Group.H>
#include <FL/fl_draw.H>

// Xlib names the first mouse button so; here it is the main window's button.
#undef Button1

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

struct DesignedPlace {
  const char* name;
  Fl_Widget* widget;
  Rect place;  // in the client area, below the menu bar in the main window
};

// Every control where the layout puts it, each length times the scale.
void CheckPlaces(const std::vector<DesignedPlace>& places, double scale) {
  for (const DesignedPlace& p : places) {
    const Rect at = Bounds(p.widget);
    const auto scaled = [scale](int designed) { return static_cast<int>(std::lround(designed * scale)); };
    EXPECT_EQ(std::vector<int>({at.x, at.y, at.w, at.h}),
              std::vector<int>({scaled(p.place.x), scaled(p.place.y), scaled(p.place.w), scaled(p.place.h)}))
        << p.name;
  }
}

class Layout : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    StartProgram();
    Application.CreateForm(HistoryWindow);
    fl_open_display();
  }
};

TEST_F(Layout, CaptionsFitTheirPlacesInTheFontThatStandsInForHelvetica) {
  const char* expected = std::getenv("QUORVANE_EXPECTED_FONT");
  ASSERT_NE(expected, nullptr) << "run through CTest, which sets the font";
  ASSERT_EQ(HelveticaFamily(), expected);
  CheckCaptions(Form1);
  CheckCaptions(AboutBox);
  CheckCaptions(HistoryWindow);
}

// CTest runs this at the designed size and at twice it, once through QUORVANE_SCALE and once
// through the display's Xft.dpi (QUORVANE_EXPECTED_SCALE says which scale).
TEST_F(Layout, EveryControlIsWhereTheLayoutPutsItTimesTheScale) {
  const char* expected = std::getenv("QUORVANE_EXPECTED_SCALE");
  const double scale = expected ? std::atof(expected) : 1;
  EXPECT_EQ(FormScale, scale);
  constexpr int Menu = 19;
  CheckPlaces({{"Form1",     Form1,            {0, 0, 373, Menu + 202}},
               {"MainMenu1", Form1->MainMenu1, {0, 0, 373, Menu}},
               {"Label1",    Form1->Label1,    {40, Menu + 16, 53, 13}},
               {"Label2",    Form1->Label2,    {200, Menu + 16, 53, 13}},
               {"Edit3",     Form1->Edit3,     {40, Menu + 32, 129, 21}},
               {"Edit4",     Form1->Edit4,     {200, Menu + 32, 129, 21}},
               {"Label3",    Form1->Label3,    {40, Menu + 72, 158, 13}},
               {"Button1",   Form1->Button1,   {240, Menu + 64, 75, 25}},
               {"Edit1",     Form1->Edit1,     {40, Menu + 88, 289, 21}},
               {"Label4",    Form1->Label4,    {40, Menu + 136, 30, 13}},
               {"Edit2",     Form1->Edit2,     {40, Menu + 152, 121, 21}},
               {"Label5",    Form1->Label5,    {176, Menu + 120, 158, 65}}},
              scale);
  CheckPlaces({{"AboutBox",    AboutBox,              {0, 0, 298, 213}},
               {"Panel1",      AboutBox->Panel1,      {8, 8, 281, 161}},
               {"ProgramIcon", AboutBox->ProgramIcon, {8 + 8, 8 + 8, 65, 57}},
               {"ProductName", AboutBox->ProductName, {8 + 88, 8 + 16, 108, 13}},
               {"Version",     AboutBox->Version,     {8 + 88, 8 + 40, 31, 13}},
               {"Copyright",   AboutBox->Copyright,   {8 + 8, 8 + 80, 207, 13}},
               {"Comments",    AboutBox->Comments,    {8 + 8, 8 + 104, 263, 52}},
               {"OKButton",    AboutBox->OKButton,    {111, 180, 75, 25}}},
              scale);
  EXPECT_EQ(Form1->Edit1->textsize(), static_cast<int>(11 * scale));
  EXPECT_EQ(Form1->Label1->labelsize(), static_cast<int>(11 * scale));
  EXPECT_EQ(AboutBox->ProgramIcon->image()->w(), std::lround(65 * scale));
}

}  // namespace
