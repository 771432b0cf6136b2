#include "app/main_window.h"

#include <FL/Fl.H>
#include <FL/Fl_Pixmap.H>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <limits>

#include "app/about.h"
#include "app/curve_sampler.h"
#include "app/limit_texts.h"
#include "app/picture.h"
#include "app/plot_window.h"
#include "compiler/compiler.h"
#include "platform/code_memory.h"
#include "platform/conversions.h"
#include "platform/errors.h"
#include "quadrature/quadrature.h"

TForm1* Form1;

void (*CurrentCode)();

long IntegrandEvaluations;

namespace {

// The client area below the menu bar; with the frame, caption and menu bar of the classic
// desktop around it the window measures 381 x 248.
constexpr int ClientWidth = 373;
constexpr int ClientHeight = 202;
constexpr int MenuHeight = 19;

// Top of a control given relative to the client area.
constexpr int Top(int client_top) { return MenuHeight + client_top; }

constexpr int FormulaBufferSize = 200;  // 199 characters and the NUL
constexpr double Tolerance = 1e-14;
constexpr double Infinity = std::numeric_limits<double>::infinity();
constexpr int PlotWindowGap = 8;

// Copies the text of field into the formula buffer and compiles it into the page, which is sealed
// again afterwards. A text longer than the buffer holds is refused as a formula that does not
// compile is.
bool CompileField(const TEdit* field, CodePage& page) {
  const char* text = field->value();
  if (std::strlen(text) >= FormulaBufferSize) return false;
  char formula[FormulaBufferSize];
  std::strcpy(formula, text);
  int position;
  const CompileStatus status = CompileExpression(formula, page.Open(), &ResultSlot, &position);
  page.Seal();
  return status == NoError;
}

void MakeCurrent(const CodePage& page) { CurrentCode = page.Entry<void()>(); }

// Makes code current and returns the value it leaves. A value beyond the double range traps at
// its store only when the next x87 instruction waits: wait here, so that the fault is this
// formula's and not raised later by whatever uses the FPU next.
double RunCode(const CodePage& page) {
  MakeCurrent(page);
  CurrentCode();
  __asm__ volatile("fwait");
  return ResultSlot;
}

// The integrand twice: at the abscissa the quadrature passes, and at its negation, for the half
// line towards -infinity.
struct IntegrandPair {
  Integrand plain, mirrored;
};

// The quadrature's points kept for the Plot window as it evaluates them.
long double RecordingIntegrand(double x) {
  const long double value = EvaluateIntegrand(x);
  RecordPoint(x, value);
  return value;
}

long double RecordingMirroredIntegrand(double x) { return RecordingIntegrand(-x); }

const IntegrandPair Evaluating{EvaluateIntegrand, EvaluateMirroredIntegrand};
const IntegrandPair Recording{RecordingIntegrand, RecordingMirroredIntegrand};

// The error estimate of a sum of two integrals: the larger in magnitude, negative when either
// did not converge.
double CombinedEstimate(double first, double second) {
  const double larger = __builtin_isgreater(std::fabs(second), std::fabs(first)) ? std::fabs(second)
                                                                                 : std::fabs(first);
  return __builtin_isless(first, 0.0) || __builtin_isless(second, 0.0) ? -larger : larger;
}

// The integral from lower to upper: the half-line rule from the finite end to +infinity, or to
// -infinity on the mirrored integrand from -upper, or both halves of the whole line from 0; the
// finite rule for every other pair of limits, NaNs among them.
void IntegrateInterval(const IntegrandPair& f, double lower, double upper, IntegralOutcome* outcome) {
  const bool to_minus_infinity = lower == -Infinity, to_plus_infinity = upper == Infinity;
  if (to_minus_infinity && to_plus_infinity) {
    double right, right_estimate, left, left_estimate;
    IntegrateSemiInfinite(f.plain, 0, Tolerance, &right, &right_estimate);
    IntegrateSemiInfinite(f.mirrored, 0, Tolerance, &left, &left_estimate);
    outcome->value = right + left;
    outcome->error_estimate = CombinedEstimate(right_estimate, left_estimate);
  } else if (to_plus_infinity) {
    IntegrateSemiInfinite(f.plain, lower, Tolerance, &outcome->value, &outcome->error_estimate);
  } else if (to_minus_infinity) {
    IntegrateSemiInfinite(f.mirrored, -upper, Tolerance, &outcome->value, &outcome->error_estimate);
  } else {
    outcome->value = IntegrateFinite(f.plain, lower, upper, Tolerance, &outcome->error_estimate);
  }
}

// The command from the lower limit's compilation to the quadrature: returns the message that
// ends it early, or nullptr with the limits in *lower and *upper and what the quadrature gave in
// *outcome. A limit field may spell an infinity of its own side instead of a formula. While the
// Plot window is shown the quadrature's points are recorded for it. The command runs under the
// fault guard, which skips its frames when a fault unwinds them, so it owns nothing that needs a
// destructor: the page it compiles into is the caller's, which gives it back however the command ends.
const char* Integrate(const TForm1& form, CodePage& CodeBuffer, double* lower, double* upper,
                      IntegralOutcome* outcome) {
  const int lower_infinity = InfinityOfLimitText(form.Edit3->value());
  if (lower_infinity > 0) return "Invalid lower integration limit.";
  *lower = -Infinity;
  if (lower_infinity == 0) {
    if (!CompileField(form.Edit3, CodeBuffer)) return "Invalid lower integration limit.";
    *lower = RunCode(CodeBuffer);
  }
  const int upper_infinity = InfinityOfLimitText(form.Edit4->value());
  if (upper_infinity < 0) return "Invalid upper integration limit.";
  *upper = Infinity;
  if (upper_infinity == 0) {
    if (!CompileField(form.Edit4, CodeBuffer)) return "Invalid upper integration limit.";
    *upper = RunCode(CodeBuffer);
  }
  if (!CompileField(form.Edit1, CodeBuffer)) return "Syntax Error!";
  MakeCurrent(CodeBuffer);
  IntegrandEvaluations = 0;
  const bool plotting = PlotWindow && PlotWindow->shown();
  if (plotting) ClearRecord();
  IntegrateInterval(plotting ? Recording : Evaluating, *lower, *upper, outcome);
  outcome->evaluations = IntegrandEvaluations;
  return nullptr;
}

// Draws the command's integrand in the Plot window, from its samples taken now, while the
// command's code is current, and the points its quadrature recorded. x keeps the quadrature's
// last abscissa, as without the plot.
void PlotIntegrand(const TForm1& form, double lower, double upper, const IntegralOutcome& outcome) {
  double& x = *FindVariable("x");
  const double last_abscissa = x;
  BuildCurve(EvaluateIntegrand, lower, upper, RecordedPoints(), RecordedCount(), &PlotWindow->CurveToDraw());
  x = last_abscissa;
  const std::string heading =
      std::string(form.Edit1->value()) + "  from " + form.Edit3->value() + " to " + form.Edit4->value();
  const std::string result = std::string(form.Edit2->value()) + "    " + form.Edit2->tooltip();
  PlotWindow->ShowCurve(heading, result, !__builtin_isless(outcome.error_estimate, 0.0));
}

// The magnitude of an error estimate with two significant digits, in exponent form without "+"
// or leading zeros ("7.3E-1", "6.7E-15"); "0" for zero.
std::string EstimateText(double estimate) {
  const double magnitude = std::fabs(estimate);
  if (magnitude == 0 || !std::isfinite(magnitude)) return FloatToStrF(magnitude, ffFixed, 2, 0);
  char text[16];
  std::snprintf(text, sizeof text, "%.1E", magnitude);  // "7.3E-01" in the process's C locale
  char* exponent = std::strchr(text, 'E');
  *exponent = '\0';
  std::string mantissa(text);
  mantissa.replace(1, 1, DecimalSeparator);
  return mantissa + "E" + std::to_string(std::atoi(exponent + 1));
}

}  // namespace

void ShowOutcome(TEdit* result_field, const IntegralOutcome& outcome) {
  if (!std::isfinite(outcome.value)) throw EMathError(FpuInvalidOperation);
  const bool converged = !__builtin_isless(outcome.error_estimate, 0.0);
  const std::string tooltip =
      (converged ? "Error estimate " : "Did not converge: error estimate ") +
      EstimateText(outcome.error_estimate) + " after " + std::to_string(outcome.evaluations) +
      " evaluations";
  result_field->value(FloatToStrF(outcome.value, ffFixed, 15, 14).c_str());
  result_field->textcolor(converged ? FL_FOREGROUND_COLOR : FL_RED);
  result_field->copy_tooltip(tooltip.c_str());
  result_field->redraw();
}

long double EvaluateIntegrand(double x) {
  ++IntegrandEvaluations;
  *FindVariable("x") = x;
  CurrentCode();
  return ResultSlot;
}

long double EvaluateMirroredIntegrand(double x) { return EvaluateIntegrand(-x); }

TForm1::TForm1() : TForm(ClientWidth, MenuHeight + ClientHeight, "Quorvane") {
  static Fl_Pixmap picture(ProgramPicture);
  static Fl_RGB_Image icon(&picture);
  Fl_Window::default_icon(&icon);
  Position = poDesktopCenter;
  KeyPreview = true;
  HelpFile = "quorv.hlp";

  MainMenu1 = new TMainMenu(ClientWidth, MenuHeight);
  MainMenu1->AddItem("&File/E&xit", [this](Fl_Widget* Sender) { Exit1Click(Sender); });
  MainMenu1->AddItem("&View/&Plot", [this](Fl_Widget* Sender) { Plot1Click(Sender); });
  MainMenu1->AddItem("&Help/&About", [this](Fl_Widget* Sender) { About1Click(Sender); });

  // Creation order is the tab order: Edit2 and Button1 come first and are skipped.
  Edit2 = new TEdit(40, Top(152), 121, 21);
  Edit2->SetReadOnly(true);
  Edit2->SetTabStop(false);
  Button1 = new TButton(240, Top(64), 75, 25, "&Evaluate");
  Button1->OnClick = [this](Fl_Widget* Sender) { Button1Click(Sender); };
  Button1->hide();
  Edit3 = new TEdit(40, Top(32), 129, 21);
  Edit4 = new TEdit(200, Top(32), 129, 21);
  Edit1 = new TEdit(40, Top(88), 289, 21);
  for (TEdit* field : {Edit3, Edit4, Edit1})
    field->OnKeyPress = [this](Fl_Widget* Sender, char& Key) { Edit3KeyPress(Sender, Key); };

  Label1 = new TLabel(40, Top(16), 53, 13, "Lower Limit");
  Label2 = new TLabel(200, Top(16), 53, 13, "Upper Limit");
  Label3 = new TLabel(40, Top(72), 158, 13, "Integrand      (variable must be 'x')");
  Label4 = new TLabel(40, Top(136), 30, 13, "Result");
  Label5 = new TLabel(176, Top(120), 158, 65,
                      "NOTE: This is experimental code.\n"
                      "\n"
                      "Error checking during expression\n"
                      "evaluation has been disabled, so\n"
                      "exercise care in forming problem.");
  end();

  OnCreate = [this](Fl_Widget* Sender) { FormCreate(Sender); };
  OnKeyDown = [this](Fl_Widget* Sender, unsigned short& Key, TShiftState Shift) {
    FormKeyDown(Sender, Key, Shift);
  };
}

void TForm1::FormCreate(Fl_Widget*) {
  Edit1->value("x^2");
  Edit2->value("0");
  Edit3->value("0");
  Edit4->value("1");
  Button1->Click();
}

void TForm1::FormKeyDown(Fl_Widget* Sender, unsigned short& Key, TShiftState) {
  if (Key == VK_F2) Plot1Click(Sender);
  if (Key != VK_F1) return;
  Application.HelpFile = "quorv.hlp";
  Application.HelpCommand(HELP_CONTENTS, 0);
}

void TForm1::Plot1Click(Fl_Widget* Sender) {
  if (!PlotWindow) {
    Application.CreateForm(PlotWindow);
    // Beside the main window where the screen has room, else as far right as it fits.
    int X, Y, W, H;
    Fl::screen_work_area(X, Y, W, H);
    PlotWindow->position(std::max(X, std::min(x() + w() + PlotWindowGap, X + W - PlotWindow->w())),
                         std::max(Y, std::min(y(), Y + H - PlotWindow->h())));
  }
  PlotWindow->Show();
  Button1Click(Sender);  // the curve of what the fields hold now
}

void TForm1::Button1Click(Fl_Widget*) {
  CodePage CodeBuffer;  // outside the guard: a fault while folding leaves the writable view mapped
  const char* message = nullptr;
  IntegralOutcome outcome{};
  double lower, upper;
  *FindVariable("x") = 1.0;
  // The number check holds strings, so it runs before the guard, which could skip its frames.
  // A lower limit that spells an infinity is not a number and skips it.
  if (InfinityOfLimitText(Edit3->value()) == 0) StrToFloat(Edit3->value());  // throws unless a plain number
  Guarded([&] { message = Integrate(*this, CodeBuffer, &lower, &upper, &outcome); });
  if (message) {
    ShowMessage(message);
    return;
  }
  ShowOutcome(Edit2, outcome);
  if (PlotWindow && PlotWindow->shown()) PlotIntegrand(*this, lower, upper, outcome);
}

void TForm1::Edit3KeyPress(Fl_Widget* Sender, char& Key) {
  if (Key == 13) Button1Click(Sender);
}

void TForm1::Exit1Click(Fl_Widget*) { Close(); }

void TForm1::About1Click(Fl_Widget*) { AboutBox->ShowModal(); }
