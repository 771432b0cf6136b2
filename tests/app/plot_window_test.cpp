#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "app/main_window.h"
#include "app/plot_window.h"
#include "platform/fpu.h"
#include "tests/support/main_window_fixture.h"

// Last: through Xlib they define Button1 as a macro, which the main window's header must not see.
#include <FL/Fl_Image_Surface.H>
#include <FL/fl_draw.H>

namespace {

class PlotWindowTest : public MainWindowFixture {
 protected:
  void TearDown() override {
    if (PlotWindow) PlotWindow->hide();
  }

  // Opens the Plot window with F2 and lets it appear on the display.
  void OpenPlot() {
    PressKey(Form1, Form1->Edit1, FL_F + 2, "");
    ASSERT_NE(PlotWindow, nullptr);
    for (int k = 0; k < 20 && !PlotWindow->visible(); ++k) Fl::wait(0.05);
    ASSERT_TRUE(PlotWindow->visible());
  }
};

// The colour of each pixel of the Plot window's picture, row by row. The picture is drawn off the
// screen, as the window draws itself: on the display of the test run the windows of other tests
// may cover it.
std::vector<Fl_Color> PlotPicture() {
  const int w = PlotWindow->w(), h = PlotWindow->h();
  Fl_Image_Surface surface(w, h);
  surface.set_current();
  surface.draw(PlotWindow);
  std::unique_ptr<Fl_RGB_Image> picture(surface.image());
  Fl_Display_Device::display_device()->set_current();
  const uchar* pixels = reinterpret_cast<const uchar*>(picture->data()[0]);
  std::vector<Fl_Color> colours(static_cast<std::size_t>(w) * h);
  for (std::size_t k = 0; k < colours.size(); ++k)
    colours[k] = fl_rgb_color(pixels[3 * k], pixels[3 * k + 1], pixels[3 * k + 2]);
  return colours;
}

// How many pixels of the Plot window's picture have each colour.
std::map<Fl_Color, long> ColourCounts() {
  std::map<Fl_Color, long> counts;
  for (const Fl_Color colour : PlotPicture()) ++counts[colour];
  return counts;
}

// Pixels inside the frame of the plot: the window less its margins for the ticks, and as high as
// the frame's left edge in the picture (from its first pixel to its last, the ticks drawn over
// it), which starts lower where the outcome's lines above it wrap.
long FramePixels() {
  constexpr int LeftMargin = 70, RightMargin = 20;
  const std::vector<Fl_Color> picture = PlotPicture();
  int top = -1, bottom = -1;
  for (int y = 0; y < PlotWindow->h(); ++y) {
    if (picture[static_cast<std::size_t>(y) * PlotWindow->w() + LeftMargin] != FrameColour) continue;
    if (top < 0) top = y;
    bottom = y;
  }
  return static_cast<long>(PlotWindow->w() - LeftMargin - RightMargin) * (bottom - top + 1);
}

TEST_F(PlotWindowTest, F2AndViewPlotOpenTheWindowAndPlotWhatTheFieldsHold) {
  Form1->Edit3->value("0");
  Form1->Edit4->value("2");
  Form1->Edit1->value("x^3");
  OpenPlot();
  EXPECT_EQ(std::string(PlotWindow->label()), "Quorvane Plot");
  EXPECT_EQ(Form1->Edit2->value(), std::string("4.00000000000000"));
  EXPECT_EQ(PlotWindow->CurveToDraw().from, 0);
  EXPECT_EQ(PlotWindow->CurveToDraw().to, 2);
  PlotWindow->hide();

  Form1->Edit1->value("x");
  const Fl_Menu_Item* item = Form1->MainMenu1->find_item("&View/&Plot");
  ASSERT_NE(item, nullptr);
  Form1->MainMenu1->picked(item);
  EXPECT_TRUE(PlotWindow->shown());
  EXPECT_EQ(Form1->Edit2->value(), std::string("2.00000000000000"));
  EXPECT_TRUE(recorder.boxes.empty());
  // The designed menus stay as they were, the new one between them.
  EXPECT_NE(Form1->MainMenu1->find_item("&File/E&xit"), nullptr);
  EXPECT_NE(Form1->MainMenu1->find_item("&Help/&About"), nullptr);
}

TEST_F(PlotWindowTest, ThePictureShowsTheCurveTheAreaUnderItInItsSignsColourAndTheMarks) {
  OpenPlot();
  // x^2 on [0, 1] is drawn with y from -0.05 to 1.05: a third of the width under a curve whose
  // top is 1/1.1 of the height.
  Evaluate("0", "1", "x^2");
  std::map<Fl_Color, long> counts = ColourCounts();
  const double under_parabola = FramePixels() / 3.0 / 1.1;
  EXPECT_NEAR(counts[PositiveAreaColour], under_parabola, 0.1 * under_parabola);
  EXPECT_EQ(counts[NegativeAreaColour], 0);
  EXPECT_GT(counts[CurveColour], PlotWindow->w() - 90);  // a line across the frame
  EXPECT_GT(counts[AbscissaColour], 0);
  EXPECT_EQ(counts[CutColour], 0);

  // A jump: the interval is cut next to it, and each cut is a line across the frame.
  Evaluate("0", "2", "sgn(x-0.7)");
  EXPECT_GE(ColourCounts()[CutColour], PlotWindow->h() / 2);

  // sin over a whole period, y from -1.1 to 1.1: an area of 2 above the axis and the same below
  // it, in the other colour.
  Evaluate("0", "2*Pi", "sin(x)");
  counts = ColourCounts();
  const double hump = FramePixels() * 2 / (2 * 3.141592653589793 * 2.2);
  EXPECT_NEAR(counts[PositiveAreaColour], hump, 0.1 * hump);
  EXPECT_NEAR(counts[NegativeAreaColour], counts[PositiveAreaColour], 0.05 * counts[PositiveAreaColour]);

  // A bigger window draws a bigger plot.
  const double small_share = counts[PositiveAreaColour] / static_cast<double>(FramePixels());
  const int w = PlotWindow->w(), h = PlotWindow->h();
  PlotWindow->size(w * 3 / 2, h * 3 / 2);
  counts = ColourCounts();
  EXPECT_NEAR(counts[PositiveAreaColour] / static_cast<double>(FramePixels()), small_share, 0.05 * small_share);
  PlotWindow->size(w, h);  // where it was placed, off the main window
}

// An interval of one point: its surroundings shown, its curve the point alone, as a dot, with no
// area under it; at the top of the double range as well.
TEST_F(PlotWindowTest, AnIntervalOfOnePointIsDrawnAsADotWithoutArea) {
  OpenPlot();
  for (const char* point : {"2", "1.796e308"}) {
    SCOPED_TRACE(point);
    Evaluate(point, point, "1");
    EXPECT_EQ(Form1->Edit2->value(), std::string("0.00000000000000"));
    const Curve& curve = PlotWindow->CurveToDraw();
    EXPECT_LT(curve.from, curve.to);
    for (int k = 0; k < curve.count; ++k) EXPECT_EQ(curve.points[k].x, std::strtod(point, nullptr));
    std::map<Fl_Color, long> counts = ColourCounts();
    EXPECT_EQ(counts[PositiveAreaColour], 0);
    EXPECT_GE(counts[CurveColour], 9);  // the 3-by-3 dot
    EXPECT_LT(counts[CurveColour], 40);
  }
  EXPECT_TRUE(recorder.boxes.empty());
  EXPECT_EQ(FpuStackDepth(), 0);
}

TEST_F(PlotWindowTest, AFaultAtASampleLeavesAGapNeverABoxAndTheOutcomeAsWithoutThePlot) {
  // 0/0 at x = 100 exactly, an abscissa of the evenly spaced samples but not of the quadrature.
  Evaluate("0", "511", "(x-100)/(x-100)");
  const std::string result = Form1->Edit2->value(), tooltip = Form1->Edit2->tooltip();
  OpenPlot();
  EXPECT_TRUE(recorder.boxes.empty());
  EXPECT_EQ(Form1->Edit2->value(), result);
  EXPECT_EQ(Form1->Edit2->tooltip(), tooltip);
  EXPECT_EQ(result, "511.00000000000000");
  const Curve& curve = PlotWindow->CurveToDraw();
  int gaps = 0;
  for (int k = 0; k < curve.count; ++k)
    if (std::isnan(curve.points[k].y)) {
      ++gaps;
      EXPECT_EQ(curve.points[k].x, 100);
    }
  EXPECT_EQ(gaps, 1);
  EXPECT_EQ(FpuControlWord(), ProgramControlWord);
  EXPECT_EQ(FpuStackDepth(), 0);
}

// Widening the collapsed span of a limit at the top of the double range overflows: with the Plot
// open the command still shows its result, no fault escapes, the picture can be drawn, and the
// commands after it give the results they give without the Plot.
TEST_F(PlotWindowTest, ALimitAtTheTopOfTheDoubleRangeLeavesTheMachineCleanForTheNextCommands) {
  struct Command {
    const char *lower, *upper, *integrand;
    std::string result;
  } commands[] = {
      {"1.796e308", "1.796e308", "1",       ""},
      {"0",         "inf",       "exp(-x)", ""},
      {"0",         "1",         "x^2",     ""},
      {"-inf",      "0",         "exp(x)",  ""},
  };
  for (Command& c : commands) {
    Evaluate(c.lower, c.upper, c.integrand);
    c.result = Form1->Edit2->value();
  }
  EXPECT_EQ(commands[0].result, "0.00000000000000");
  OpenPlot();
  for (const Command& c : commands) {
    SCOPED_TRACE(std::string(c.lower) + " / " + c.upper + " / " + c.integrand);
    recorder.boxes.clear();
    Evaluate(c.lower, c.upper, c.integrand);
    EXPECT_TRUE(recorder.boxes.empty()) << recorder.boxes[0].text;
    EXPECT_EQ(Form1->Edit2->value(), c.result);
    EXPECT_EQ(FpuStackDepth(), 0);
    EXPECT_EQ(FpuControlWord(), ProgramControlWord);
    ColourCounts();  // the picture drawn
    EXPECT_EQ(FpuStackDepth(), 0);
    EXPECT_EQ(FpuControlWord(), ProgramControlWord);
  }
}

TEST_F(PlotWindowTest, AnInfiniteIntervalIsDrawnWhereItsAbscissasCarryTheIntegrand) {
  OpenPlot();
  Evaluate("0", "inf", "exp(-x)");
  const Curve& curve = PlotWindow->CurveToDraw();
  EXPECT_EQ(curve.from, 0);
  EXPECT_GT(curve.to, 5);    // exp(-x) is a thousandth of its top at 6.9
  EXPECT_LT(curve.to, 10);
  EXPECT_GT(curve.abscissa_count, 20);
  for (int k = 0; k < curve.abscissa_count; ++k) {
    EXPECT_GE(curve.abscissas[k], curve.from);
    EXPECT_LE(curve.abscissas[k], curve.to);
  }
  Evaluate("-inf", "1", "exp(x)");
  EXPECT_EQ(curve.to, 1);
  EXPECT_LT(curve.from, -4);
  EXPECT_GT(curve.from, -10);
}

// The largest distance of the curve's points from the straight line through its first and last
// point with a value, as a share of the range of its values; 0 for a line or a constant.
double BendOfCurve(const Curve& curve) {
  const CurvePoint* first = nullptr;
  const CurvePoint* last = nullptr;
  double low = INFINITY, high = -INFINITY;
  for (int k = 0; k < curve.count; ++k) {
    const CurvePoint& p = curve.points[k];
    if (std::isnan(p.y)) continue;
    if (!first) first = &p;
    last = &p;
    low = std::min(low, p.y);
    high = std::max(high, p.y);
  }
  if (!first || high == low) return 0;
  double bend = 0;
  for (int k = 0; k < curve.count; ++k) {
    const CurvePoint& p = curve.points[k];
    if (std::isnan(p.y)) continue;
    const double along = (p.x - first->x) / (last->x - first->x);
    bend = std::max(bend, std::fabs(p.y - (first->y + along * (last->y - first->y))));
  }
  return bend / (high - low);
}

TEST_F(PlotWindowTest, AnInfiniteIntervalIsNeverDrawnOverASpanThatFlattensItsCurveIntoALine) {
  struct InfiniteCase {
    const char *lower, *upper, *integrand;
  };
  const InfiniteCase cases[] = {
      {"0",    "inf", "sin(x)/x"},
      {"0",    "inf", "sin(x)/(1+x)"},
      {"0",    "inf", "sin(x)"},
      {"0",    "inf", "exp(-x)"},
      {"-inf", "inf", "exp(-(x^2))"},
      {"-inf", "0",   "cos(x)*exp(x/10)"},
  };
  OpenPlot();
  for (const InfiniteCase& c : cases) {
    SCOPED_TRACE(c.integrand);
    Evaluate(c.lower, c.upper, c.integrand);
    const Curve& curve = PlotWindow->CurveToDraw();
    EXPECT_GT(BendOfCurve(curve), 0.25) << "from " << curve.from << " to " << curve.to;
    EXPECT_LT(curve.to - curve.from, 200);
    EXPECT_EQ(curve.goes_on_below, std::string(c.lower) == "-inf");
    EXPECT_EQ(curve.goes_on_above, std::string(c.upper) == "inf");
  }
  EXPECT_TRUE(recorder.boxes.empty());
}

TEST_F(PlotWindowTest, WhileThePlotIsClosedTheCommandNeitherSamplesNorRecords) {
  OpenPlot();
  Evaluate("0", "1", "x^2");
  const Curve& curve = PlotWindow->CurveToDraw();
  const double to = curve.to, last_y = curve.points[curve.count - 1].y;
  const int count = curve.count;
  PlotWindow->hide();
  Evaluate("0", "3", "x");
  EXPECT_EQ(Form1->Edit2->value(), std::string("4.50000000000000"));
  EXPECT_EQ(curve.to, to);
  EXPECT_EQ(curve.count, count);
  EXPECT_EQ(curve.points[curve.count - 1].y, last_y);
  // A failed command leaves the plot of the last successful one.
  OpenPlot();
  const int shown_count = curve.count;
  Evaluate("0", "1", "q*x");
  EXPECT_EQ(curve.to, 3);
  EXPECT_EQ(curve.count, shown_count);
}

struct PlacementCase {
  const char* screen;
  ScreenArea work_area, main;
  ScreenArea expected;
};

bool Overlap(const ScreenArea& a, const ScreenArea& b) {
  return a.x < b.x + b.w && b.x < a.x + a.w && a.y < b.y + b.h && b.y < a.y + a.h;
}

bool Inside(const ScreenArea& inner, const ScreenArea& outer) {
  return inner.x >= outer.x && inner.y >= outer.y && inner.x + inner.w <= outer.x + outer.w &&
         inner.y + inner.h <= outer.y + outer.h;
}

TEST(PlotWindowPlace, BesideTheMainWindowElseBelowElseShrunkToTheLargestRoomLeft) {
  // The main window centred, as it first appears; the Plot window 520 x 360, 8 pixels apart.
  const PlacementCase cases[] = {
      {"1920 x 1080", {0, 0, 1920, 1080}, {769, 416, 381, 248}, {1158, 416, 520, 360}},
      {"1280 x 1024", {0, 0, 1280, 1024}, {449, 388, 381, 248}, { 449, 644, 520, 360}},
      {"1280 x 720",  {0, 0, 1280,  720}, {449, 236, 381, 248}, { 838, 236, 442, 360}},
      {"800 x 600",   {0, 0,  800,  600}, {209, 176, 381, 248}, { 209, 432, 520, 168}},
      {"main at the right edge", {0, 0, 1280, 1024}, {899, 100, 381, 248}, {371, 100, 520, 360}},
      {"panel above", {0, 32, 1920, 1048}, {769, 32, 381, 248}, {1158, 32, 520, 360}},
  };
  for (const PlacementCase& c : cases) {
    const ScreenArea place = PlaceBeside(c.main, c.work_area, 520, 360, 8);
    EXPECT_EQ(std::vector<int>({place.x, place.y, place.w, place.h}),
              std::vector<int>({c.expected.x, c.expected.y, c.expected.w, c.expected.h}))
        << c.screen;
  }
  // Wherever the main window is on a small screen, the Plot window keeps off it and on the screen.
  const ScreenArea screen{0, 0, 800, 600};
  for (int x = 0; x <= 800 - 381; x += 13)
    for (int y = 0; y <= 600 - 248; y += 11) {
      const ScreenArea main{x, y, 381, 248};
      const ScreenArea place = PlaceBeside(main, screen, 520, 360, 8);
      EXPECT_FALSE(Overlap(place, main)) << x << ", " << y;
      EXPECT_TRUE(Inside(place, screen)) << x << ", " << y;
      EXPECT_GE(place.w * place.h, 160 * 160) << x << ", " << y;
    }
}

struct SecondWindowCase {
  const char* screen;
  ScreenArea work_area, main, other;
  int width, height;
  ScreenArea expected;
};

// A second window beside the main one keeps off the first where the screen leaves it at least
// 300 x 100 (or its whole size), else it goes where it would without the first; never on main.
TEST(PlotWindowPlace, ASecondWindowKeepsOffTheFirstWhereTheScreenHasRoom) {
  // The main window centred; the first window where PlaceBeside put it (the Plot below it at
  // 1280 x 1024, the History below it at 1024 x 768).
  const SecondWindowCase cases[] = {
      {"History after the Plot, 1280 x 1024", {0, 0, 1280, 1024}, {449, 388, 381, 248}, {449, 644, 520, 360},
       600, 240, {449, 140, 600, 240}},
      {"Plot after the History, 1280 x 1024", {0, 0, 1280, 1024}, {449, 388, 381, 248}, {449, 644, 600, 240},
       520, 360, {449, 20, 520, 360}},
      {"History after the Plot, 800 x 600",   {0, 0,  800,  600}, {209, 176, 381, 248}, {209, 432, 520, 168},
       600, 240, {200, 0, 600, 168}},
      {"Plot after the History, 1024 x 768",  {0, 0, 1024,  768}, {321, 260, 381, 248}, {321, 516, 600, 240},
       520, 360, {321, 0, 520, 252}},
      {"History after the Plot, 640 x 480",   {0, 0,  640,  480}, {129, 116, 381, 248}, {129, 372, 511, 108},
       600, 240, {40, 0, 600, 108}},
      // No room off the first that is large enough: beside main as without it.
      {"History after the Plot, 640 x 440",   {0, 0,  640,  440}, {129,  96, 381, 248}, {129, 352, 511,  88},
       600, 240, {40, 352, 600, 88}},
  };
  for (const SecondWindowCase& c : cases) {
    const ScreenArea place = PlaceBeside(c.main, c.work_area, c.width, c.height, 8, {c.other, 300, 100});
    EXPECT_EQ(std::vector<int>({place.x, place.y, place.w, place.h}),
              std::vector<int>({c.expected.x, c.expected.y, c.expected.w, c.expected.h}))
        << c.screen;
    EXPECT_FALSE(Overlap(place, c.main)) << c.screen;
    EXPECT_TRUE(Inside(place, c.work_area)) << c.screen;
  }
}

TEST_F(PlotWindowTest, ThePlotWindowCoversNoneOfTheMainWindow) {
  OpenPlot();
  const ScreenArea plot{PlotWindow->x(), PlotWindow->y(), PlotWindow->w(), PlotWindow->h()};
  EXPECT_FALSE(Overlap(plot, {Form1->x(), Form1->y(), Form1->w(), Form1->h()}));
}

// The pixels of the outcome's text as it is drawn for an integral that did not converge: red.
long UnconvergedTextPixels() {
  long red = 0;
  for (const auto& [colour, count] : ColourCounts()) {
    uchar r, g, b;
    Fl::get_color(colour, r, g, b);
    if (r > 150 && g < 80 && b < 80) red += count;
  }
  return red;
}

// What limited the accuracy stands on a line of its own, wrapped where the window is narrower:
// at the window's first width it shows as whole as in a window wide enough for any line.
TEST_F(PlotWindowTest, TheLimitationIsReadableWholeAtTheFirstWidth) {
  OpenPlot();
  // Zero wherever it is sampled, and it reads x: red, with the longest of the limitation lines.
  Evaluate("0", "3", "0*x");
  ASSERT_NE(std::string(Form1->Edit2->tooltip()).find("\nEvery sample was zero"), std::string::npos)
      << Form1->Edit2->tooltip();
  const int w = PlotWindow->w(), h = PlotWindow->h();
  ASSERT_EQ(w, Scaled(PlotWindowSize.width));
  const long shown = UnconvergedTextPixels();
  PlotWindow->size(4 * w, h);
  const long whole = UnconvergedTextPixels();
  PlotWindow->size(w, h);
  EXPECT_NEAR(shown, whole, 0.02 * whole);
}

TEST_F(PlotWindowTest, TheHeadingShowsTheIntegrandAsTheCompilerReadIt) {
  OpenPlot();
  Evaluate("-10", "10", "exp(-x^2)");
  EXPECT_EQ(PlotWindow->Heading(), "exp((-x)^2)  from -10 to 10");
}

}  // namespace
