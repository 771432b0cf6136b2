// The Plot window: the integrand of the last successful Evaluate command over its interval, the
// area between the curve and the axis shaded, the abscissas the quadrature evaluated marked on
// the axis, and the integral with its error estimate above.
#pragma once

#include <memory>
#include <string>

#include "app/curve_sampler.h"
#include "platform/forms.h"

class TPlotWindow : public TForm {
 public:
  TPlotWindow();

  // The curve to draw; the Evaluate command fills it while the window is shown, then calls
  // ShowCurve.
  Curve& CurveToDraw() { return *curve_; }
  // Draws the curve afresh under a heading (what was integrated) and the outcome's lines, in red
  // when the integral did not converge; they wrap at the window's width.
  void ShowCurve(const std::string& heading, const std::string& outcome, bool converged);
  // What the window is headed with: the integrand as read and the interval.
  const std::string& Heading() const { return heading_; }
  // Moves the window beside main, off other where the screen has room (PlaceBesideWindow),
  // shrunk where it has not, so that it covers none of main.
  void MoveBeside(Fl_Window& main, Fl_Window* other);
  // Draws no curve, as before the first command: the last command's curve could not be computed.
  void ShowNoCurve();

 protected:
  void draw() override;

 private:
  void DrawPlot();

  std::unique_ptr<Curve> curve_;
  bool has_curve_ = false;
  std::string heading_, outcome_;
  bool converged_ = true;
};

// Created when it is first asked for; owned by the application.
extern TPlotWindow* PlotWindow;

// The client area as the window first opens where the screen has room, in designed pixels.
extern const FormSize PlotWindowSize;

// The colours the window draws with.
extern const Fl_Color PositiveAreaColour;
extern const Fl_Color NegativeAreaColour;
extern const Fl_Color CurveColour;
extern const Fl_Color AbscissaColour;
extern const Fl_Color CutColour;
extern const Fl_Color FrameColour;
