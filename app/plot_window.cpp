#include "app/plot_window.h"

#include <FL/Fl.H>
#include <FL/fl_draw.H>

#include <algorithm>
#include <cmath>

#include "app/plot_axis.h"
#include "platform/fpu.h"

TPlotWindow* PlotWindow;

const Fl_Color PositiveAreaColour = fl_rgb_color(160, 196, 240);
const Fl_Color NegativeAreaColour = fl_rgb_color(240, 176, 160);
const Fl_Color CurveColour = fl_rgb_color(0, 64, 160);
const Fl_Color AbscissaColour = fl_rgb_color(224, 112, 0);
const Fl_Color CutColour = fl_rgb_color(150, 80, 200);
const Fl_Color FrameColour = fl_rgb_color(128, 128, 128);

namespace {

typedef long double Extended;

const Fl_Color UnconvergedColour = fl_rgb_color(200, 0, 0);

// At the ends of the axis where the interval goes on past the span.
const char GoesOnBelowMark[] = "\u2212\u221E \u2190";
const char GoesOnAboveMark[] = "\u2192 \u221E";

constexpr int InitialWidth = 520, InitialHeight = 360;
constexpr int MinimumWidth = 260, MinimumHeight = 200;
constexpr int LeftMargin = 70, RightMargin = 20, TopMargin = 46, BottomMargin = 30;
constexpr int TitleFontSize = 12, TickFontSize = 11;
constexpr int TickLength = 4, AbscissaMarkHalf = 4;
// Least room between two tick labels, across and up the frame.
constexpr int XTickSpacing = 90, YTickSpacing = 40;
// Head room above and below the curve, as a share of its range.
constexpr Extended Padding = 0.05L;
// X11 coordinates are 16-bit: points far outside the frame are drawn at this distance.
constexpr Extended PixelLimit = 16000;

}  // namespace

const FormSize PlotWindowSize = {InitialWidth, InitialHeight};

namespace {

// Where a value lands on one axis of the frame, in pixels, clamped to the coordinate range.
int Pixel(Extended origin, Extended pixels_per_unit, Extended low, Extended value) {
  Extended pixel = origin + (value - low) * pixels_per_unit;
  if (__builtin_isgreater(pixel, PixelLimit)) pixel = PixelLimit;
  if (__builtin_isless(pixel, -PixelLimit) || std::isnan(pixel)) pixel = -PixelLimit;
  return static_cast<int>(std::lround(static_cast<double>(pixel)));
}

// The frame of the plot on the window and the ranges it shows.
struct Frame {
  int left, top, width, height;
  Extended x_low, x_high, y_low, y_high;

  int X(Extended x) const { return Pixel(left, width / (x_high - x_low), x_low, x); }
  int Y(Extended y) const { return Pixel(top + height, -height / (y_high - y_low), y_low, y); }
};

bool HasValue(const CurvePoint& point) { return !std::isnan(point.y); }

// The range of y to show: the evenly spaced samples', else every point's, with 0 and some room.
void ValueRange(const Curve& curve, Extended* low, Extended* high) {
  Extended least = curve.sample_low, most = curve.sample_high;
  if (std::isnan(least)) {
    least = most = 0;
    for (int k = 0; k < curve.count; ++k)
      if (HasValue(curve.points[k])) {
        least = std::min<Extended>(least, curve.points[k].y);
        most = std::max<Extended>(most, curve.points[k].y);
      }
  }
  least = std::min<Extended>(least, 0);
  most = std::max<Extended>(most, 0);
  if (most == least) most = least + 1;
  const Extended room = (most - least) * Padding;
  *low = least - room;
  *high = most + room;
}

void DrawTicks(const Frame& frame) {
  fl_font(FL_HELVETICA, ScaledFont(TickFontSize));
  fl_color(FL_BLACK);
  const int bottom = frame.top + frame.height;
  const Ticks across = NiceTicks(frame.x_low, frame.x_high, frame.width, Scaled(XTickSpacing));
  const std::vector<std::string> across_labels = TickLabels(across);
  for (long long k = across.first; k <= across.last; ++k) {
    const int x = frame.X(k * across.step);
    fl_yxline(x, bottom, bottom + Scaled(TickLength));
    fl_draw(across_labels[k - across.first].c_str(), x - Scaled(XTickSpacing) / 2, bottom + Scaled(TickLength),
            Scaled(XTickSpacing), Scaled(TickFontSize + 4), FL_ALIGN_TOP | FL_ALIGN_CENTER);
  }
  const Ticks up = NiceTicks(frame.y_low, frame.y_high, frame.height, Scaled(YTickSpacing));
  const std::vector<std::string> up_labels = TickLabels(up);
  for (long long k = up.first; k <= up.last; ++k) {
    const int y = frame.Y(k * up.step);
    fl_xyline(frame.left - Scaled(TickLength), y, frame.left);
    fl_draw(up_labels[k - up.first].c_str(), 0, y - Scaled(TickFontSize), frame.left - Scaled(TickLength + 3),
            Scaled(2 * TickFontSize), FL_ALIGN_RIGHT);
  }
}

// The area between the curve and the axis from p to q, one value's sign throughout.
void FillOneSign(const Frame& frame, const CurvePoint& p, const CurvePoint& q) {
  if (p.y == 0 && q.y == 0) return;
  fl_color(p.y + q.y > 0 ? PositiveAreaColour : NegativeAreaColour);
  const int axis = frame.Y(0), left = frame.X(p.x), right = frame.X(q.x);
  fl_polygon(left, axis, left, frame.Y(p.y), right, frame.Y(q.y), right, axis);
}

// The area from p to q, split where the straight line between them crosses the axis.
void FillArea(const Frame& frame, const CurvePoint& p, const CurvePoint& q) {
  if ((p.y >= 0 && q.y >= 0) || (p.y <= 0 && q.y <= 0)) {
    FillOneSign(frame, p, q);
    return;
  }
  const CurvePoint crossing{static_cast<double>(p.x + (Extended(q.x) - p.x) * (p.y / (Extended(p.y) - q.y))), 0};
  FillOneSign(frame, p, crossing);
  FillOneSign(frame, crossing, q);
}

// At an end of the frame where the interval goes on past the span, an arrow along the axis to
// the infinity it goes on to.
void DrawGoesOn(const Frame& frame, const Curve& curve) {
  fl_font(FL_HELVETICA, ScaledFont(TickFontSize));
  fl_color(FL_BLACK);
  const int above_axis = std::clamp(frame.Y(0), frame.top + Scaled(TickFontSize + 4), frame.top + frame.height) -
                         Scaled(TickFontSize + 4);
  const int inset = Scaled(4);
  if (curve.goes_on_below)
    fl_draw(GoesOnBelowMark, frame.left + inset, above_axis, frame.width - 2 * inset, Scaled(TickFontSize + 4),
            FL_ALIGN_LEFT);
  if (curve.goes_on_above)
    fl_draw(GoesOnAboveMark, frame.left + inset, above_axis, frame.width - 2 * inset, Scaled(TickFontSize + 4),
            FL_ALIGN_RIGHT);
}

void DrawCurve(const Frame& frame, const Curve& curve) {
  // Points at one abscissa (an interval of one point) enclose no area.
  for (int k = 0; k + 1 < curve.count; ++k)
    if (HasValue(curve.points[k]) && HasValue(curve.points[k + 1]) && curve.points[k].x != curve.points[k + 1].x)
      FillArea(frame, curve.points[k], curve.points[k + 1]);
  fl_color(FL_BLACK);
  fl_xyline(frame.left, frame.Y(0), frame.left + frame.width - 1);
  fl_color(CurveColour);
  fl_line_style(FL_SOLID, Scaled(2));
  for (int k = 0; k < curve.count;) {
    if (!HasValue(curve.points[k])) {
      ++k;
      continue;
    }
    // A run of points with values; a lone one, or a run at one abscissa, shows as a dot.
    int end = k;
    while (end < curve.count && HasValue(curve.points[end])) ++end;
    if (curve.points[k].x == curve.points[end - 1].x) {
      fl_rectf(frame.X(curve.points[k].x) - Scaled(1), frame.Y(curve.points[k].y) - Scaled(1), Scaled(3), Scaled(3));
    } else {
      fl_begin_line();
      for (int j = k; j < end; ++j) fl_vertex(frame.X(curve.points[j].x), frame.Y(curve.points[j].y));
      fl_end_line();
    }
    k = end;
  }
  fl_line_style(0);
  // A thin line across the plot where the quadrature cut the interval into parts.
  fl_color(CutColour);
  for (int k = 0; k < curve.cut_count; ++k) fl_yxline(frame.X(curve.cuts[k]), frame.top, frame.top + frame.height);
  fl_color(AbscissaColour);
  const int axis = frame.Y(0);
  for (int k = 0; k < curve.abscissa_count; ++k)
    fl_yxline(frame.X(curve.abscissas[k]), axis - AbscissaMarkHalf, axis + AbscissaMarkHalf);
  DrawGoesOn(frame, curve);
}

}  // namespace

TPlotWindow::TPlotWindow() : TForm(InitialWidth, InitialHeight, "Quorvane Plot"), curve_(new Curve) {
  end();
  size_range(Scaled(MinimumWidth), Scaled(MinimumHeight));
  EscapeCloses = true;
}

void TPlotWindow::MoveBeside(Fl_Window& main, Fl_Window* other) {
  const ScreenArea place = PlaceBesideWindow(main, other, Scaled(MinimumWidth), Scaled(MinimumHeight));
  size_range(std::min(Scaled(MinimumWidth), place.w), std::min(Scaled(MinimumHeight), place.h));
  resize(place.x, place.y, place.w, place.h);
}

void TPlotWindow::ShowCurve(const std::string& heading, const std::string& outcome, bool converged) {
  has_curve_ = true;
  heading_ = heading;
  outcome_ = outcome;
  converged_ = converged;
  redraw();
}

void TPlotWindow::ShowNoCurve() {
  has_curve_ = false;
  redraw();
}

// The frame maps values from anywhere in the double range to pixels: with the exceptions masked
// a value beyond the extended range becomes an infinity, which the pixel clamp takes, rather than
// a fault outside any guard.
void TPlotWindow::draw() {
  Quietly([this] { DrawPlot(); });
}

void TPlotWindow::DrawPlot() {
  fl_color(FL_WHITE);
  fl_rectf(0, 0, w(), h());
  // The outcome's lines wrap at the window's width; where they take more than the designed room
  // above the plot, the plot starts below them.
  fl_font(FL_HELVETICA, ScaledFont(TitleFontSize));
  const int outcome_top = Scaled(6 + TitleFontSize + 4);
  int outcome_width = w() - Scaled(16), outcome_height = 0;
  fl_measure(outcome_.c_str(), outcome_width, outcome_height, 0);
  const int top = std::max(Scaled(TopMargin), outcome_top + outcome_height + Scaled(TopMargin - 6 - 2 * (TitleFontSize + 4)));
  Frame frame{Scaled(LeftMargin), top, w() - Scaled(LeftMargin) - Scaled(RightMargin), h() - top - Scaled(BottomMargin),
              0, 1, 0, 1};
  if (!has_curve_) {
    fl_font(FL_HELVETICA, ScaledFont(TitleFontSize));
    fl_color(FL_BLACK);
    fl_draw("Evaluate an integral to see its integrand here.", 0, 0, w(), h(), FL_ALIGN_CENTER);
    return;
  }
  const Curve& curve = *curve_;
  frame.x_low = curve.from;
  frame.x_high = curve.to;
  ValueRange(curve, &frame.y_low, &frame.y_high);

  fl_push_clip(frame.left, frame.top, frame.width, frame.height);
  DrawCurve(frame, curve);
  fl_pop_clip();
  fl_color(FrameColour);
  fl_rect(frame.left, frame.top, frame.width, frame.height);
  DrawTicks(frame);

  fl_color(converged_ ? FL_BLACK : UnconvergedColour);
  fl_font(FL_HELVETICA_BOLD, ScaledFont(TitleFontSize));
  fl_draw(heading_.c_str(), Scaled(8), Scaled(4), w() - Scaled(16), Scaled(TitleFontSize + 4), FL_ALIGN_LEFT | FL_ALIGN_CLIP);
  fl_font(FL_HELVETICA, ScaledFont(TitleFontSize));
  fl_draw(outcome_.c_str(), Scaled(8), outcome_top, w() - Scaled(16), std::max(outcome_height, Scaled(TitleFontSize + 4)),
          FL_ALIGN_LEFT | FL_ALIGN_WRAP | FL_ALIGN_CLIP);
}
