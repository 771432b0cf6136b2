#include "app/main_window.h"

#include <FL/Fl.H>
#include <FL/Fl_Pixmap.H>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "app/about.h"
#include "app/picture.h"
#include "app/plot_window.h"
#include "platform/conversions.h"
#include "platform/errors.h"

TForm1* Form1;

namespace {

// The client area below the menu bar; with the frame, caption and menu bar of the classic
// desktop around it the window measures 381 x 248.
constexpr int ClientWidth = 373;
constexpr int ClientHeight = 202;
constexpr int MenuHeight = 19;

// Top of a control given relative to the client area.
constexpr int Top(int client_top) { return MenuHeight + client_top; }

constexpr int PlotWindowGap = 8;

// Shows in the Plot window the curve that the command built, under a heading of what was
// integrated and the result as the result field shows it; no curve when building it faulted.
void ShowPlot(const TForm1& form, const CommandOutcome& outcome) {
  if (!outcome.curve_built) {
    PlotWindow->ShowNoCurve();
    return;
  }
  const std::string heading =
      std::string(form.Edit1->value()) + "  from " + form.Edit3->value() + " to " + form.Edit4->value();
  const std::string result = std::string(form.Edit2->value()) + "    " + form.Edit2->tooltip();
  PlotWindow->ShowCurve(heading, result, !__builtin_isless(outcome.integral.error_estimate, 0.0));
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
  const bool plotting = PlotWindow && PlotWindow->shown();
  CommandOptions options;
  if (plotting) options.curve = &PlotWindow->CurveToDraw();
  const CommandOutcome outcome = EvaluateCommand(Edit3->value(), Edit4->value(), Edit1->value(), options);
  switch (outcome.end) {
    case CommandMessage:
      ShowMessage(outcome.text);
      return;
    case CommandError:
      // Raised as the platform raises them, for the error box of the event loop.
      if (outcome.fault != NoFpuFault) throw EMathError(outcome.fault);
      throw EConvertError(outcome.text);
    case CommandResult:
      break;
  }
  ShowOutcome(Edit2, outcome.integral);
  if (plotting) ShowPlot(*this, outcome);
}

void TForm1::Edit3KeyPress(Fl_Widget* Sender, char& Key) {
  if (Key == 13) Button1Click(Sender);
}

void TForm1::Exit1Click(Fl_Widget*) { Close(); }

void TForm1::About1Click(Fl_Widget*) { AboutBox->ShowModal(); }
