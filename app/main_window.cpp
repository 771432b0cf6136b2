#include "app/main_window.h"

#include <FL/Fl.H>
#include <FL/Fl_Pixmap.H>

#include <cmath>

#include "app/about.h"
#include "app/history_window.h"
#include "app/outcome_texts.h"
#include "app/picture.h"
#include "app/plot_window.h"
#include "app/refusal_texts.h"
#include "platform/errors.h"

TForm1* Form1;

namespace {

// The client area below the menu bar; with the frame, caption and menu bar of the classic
// desktop around it the window measures 381 x 248. The status line adds its height below.
constexpr int ClientWidth = 373;
constexpr int ClientHeight = 202;
constexpr int MenuHeight = 19;
constexpr int StatusLineHeight = 19;

}  // namespace

const FormSize MainWindowSize = {ClientWidth, MenuHeight + ClientHeight + StatusLineHeight};

namespace {

// Top of a control given relative to the client area.
constexpr int Top(int client_top) { return MenuHeight + client_top; }

// Shows in the Plot window the curve that the command built, under a heading of the integrand as
// the compiler read it and the result as the result field shows it; no curve when building it
// faulted.
void ShowPlot(const TForm1& form, const CommandOutcome& outcome) {
  if (!outcome.curve_built) {
    PlotWindow->ShowNoCurve();
    return;
  }
  const std::string heading = outcome.integrand_reading + "  from " + form.Edit3->value() + " to " + form.Edit4->value();
  // What limited the accuracy, if anything did, on a line of its own.
  const std::string result = std::string(form.Edit2->value()) + "    " + OutcomeLines(outcome.integral, "\n");
  PlotWindow->ShowCurve(heading, result, Converged(outcome.integral));
}

TEdit* RefusedField(const TForm1& form, const CommandOutcome& outcome) {
  TEdit* const fields[CommandFieldCount] = {form.Edit3, form.Edit4, form.Edit1};
  return fields[outcome.refused_field];
}

// Puts the focus in the field the command refused, the cursor where the compiler stopped.
void PointAtFault(TForm1& form, const CommandOutcome& outcome) {
  TEdit* field = RefusedField(form, outcome);
  field->take_focus();
  field->position(outcome.position);
}

// The status line's text, whole in its tooltip where the line is too short for it.
void ShowStatus(TForm1& form, const std::string& text) {
  form.StatusBar1->copy_label(text.c_str());
  form.StatusBar1->copy_tooltip(text.empty() ? nullptr : text.c_str());
  form.StatusBar1->redraw();
}

// "Read as: exp((-x)^2)", then what a unary minus before a "^" means and the value in full,
// where the integrand and the result call for them.
std::string ReadingStatus(const TForm1& form, const CommandOutcome& outcome) {
  std::string status = ReadingLine(outcome.integrand_reading);
  for (const std::string& addition : {NegatedPowerNote(form.Edit1->value()), FullValueLine(outcome.integral)})
    if (!addition.empty()) status += "    " + addition;
  return status;
}

// Puts a History row back into the fields, with its result as the result field showed it.
void Recall(TForm1& form, const HistoryEntry& entry) {
  form.Edit3->value(entry.lower);
  form.Edit4->value(entry.upper);
  form.Edit1->value(entry.integrand);
  form.Edit2->value(entry.result);
  form.Edit2->textcolor(entry.converged ? FL_FOREGROUND_COLOR : FL_RED);
  form.Edit2->copy_tooltip(entry.result_tooltip);
  form.Edit2->redraw();
  ShowStatus(form, "");  // it told of the last Evaluate, not of this row
}

}  // namespace

void ShowOutcome(TEdit* result_field, const IntegralOutcome& outcome, const std::string& reading) {
  if (!std::isfinite(outcome.value)) throw EMathError(FpuInvalidOperation);
  const std::string tooltip = ResultTooltip(outcome, reading);
  result_field->value(ResultText(outcome).c_str());
  result_field->textcolor(Converged(outcome) ? FL_FOREGROUND_COLOR : FL_RED);
  result_field->copy_tooltip(tooltip.c_str());
  result_field->redraw();
}

TForm1::TForm1() : TForm(MainWindowSize.width, MainWindowSize.height, "Quorvane") {
  static Fl_Pixmap picture(ProgramPicture);
  static Fl_RGB_Image icon(&picture);
  Fl_Window::default_icon(&icon);
  Position = poDesktopCenter;
  KeyPreview = true;
  HelpFile = "quorv.hlp";

  MainMenu1 = new TMainMenu(ClientWidth, MenuHeight);
  MainMenu1->AddItem("&File/E&xit", [this](Fl_Widget* Sender) { Exit1Click(Sender); }, FL_CTRL + 'q');
  MainMenu1->AddItem("&Edit/&Copy Result", [this](Fl_Widget* Sender) { CopyResult1Click(Sender); },
                     FL_CTRL + FL_SHIFT + 'c');
  MainMenu1->AddItem("&View/&Plot", [this](Fl_Widget* Sender) { Plot1Click(Sender); }, FL_F + 2);
  MainMenu1->AddItem("&View/&History", [this](Fl_Widget* Sender) { History1Click(Sender); }, FL_CTRL + 'h');
  // F1 reaches FormKeyDown first, which takes it; the menu only shows it.
  MainMenu1->AddItem("&Help/&Contents", [this](Fl_Widget* Sender) { Contents1Click(Sender); }, FL_F + 1);
  MainMenu1->AddItem("&Help/&About", [this](Fl_Widget* Sender) { About1Click(Sender); });

  // Creation order is the tab order: Edit2 and Button1 come first and are skipped.
  Edit2 = new TEdit(40, Top(152), 121, 21);
  Edit2->SetReadOnly(true);
  Edit2->SetTabStop(false);
  Edit2->SetShowsNumber(true);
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
  StatusBar1 = new TLabel(0, Top(ClientHeight), ClientWidth, StatusLineHeight, "");
  StatusBar1->box(FL_THIN_DOWN_BOX);
  StatusBar1->align(FL_ALIGN_LEFT | FL_ALIGN_INSIDE | FL_ALIGN_CLIP);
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
  if (Key != VK_F1) return;
  Key = 0;  // else the menu's Help > Contents would open the help a second time
  Contents1Click(Sender);
}

void TForm1::Contents1Click(Fl_Widget*) {
  Application.HelpFile = "quorv.hlp";
  Application.HelpCommand(HELP_CONTENTS, 0);
}

void TForm1::CopyResult1Click(Fl_Widget*) {
  Fl::copy(Edit2->value(), Edit2->size(), 1);
}

void TForm1::History1Click(Fl_Widget*) {
  if (!HistoryWindow) {
    Application.CreateForm(HistoryWindow);
    HistoryWindow->OnRecall = [this](const HistoryEntry& entry) { Recall(*this, entry); };
    HistoryWindow->MoveBeside(*this, PlotWindow);
  }
  HistoryWindow->Show();
}

void TForm1::Plot1Click(Fl_Widget* Sender) {
  if (!PlotWindow) {
    Application.CreateForm(PlotWindow);
    PlotWindow->MoveBeside(*this, HistoryWindow);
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
      ShowStatus(*this, RefusalLine(outcome, RefusedField(*this, outcome)->value()));
      ShowMessage(outcome.text);
      PointAtFault(*this, outcome);
      return;
    case CommandError:
      ShowStatus(*this, ErrorBoxText(outcome.text));
      // Raised as the platform raises them, for the error box of the event loop.
      if (outcome.fault != NoFpuFault) throw EMathError(outcome.fault);
      throw EConvertError(outcome.text);
    case CommandResult:
      break;
  }
  ShowOutcome(Edit2, outcome.integral, outcome.integrand_reading);
  ShowStatus(*this, ReadingStatus(*this, outcome));
  RecordEvaluation(Edit3->value(), Edit4->value(), Edit1->value(), Edit2->value(),
                   EstimateText(outcome.integral.error_estimate).c_str(), Edit2->tooltip(),
                   outcome.integral.evaluations, Converged(outcome.integral));
  if (plotting) ShowPlot(*this, outcome);
}

void TForm1::Edit3KeyPress(Fl_Widget* Sender, char& Key) {
  if (Key == 13) Button1Click(Sender);
}

void TForm1::Exit1Click(Fl_Widget*) { Close(); }

void TForm1::About1Click(Fl_Widget*) { AboutBox->ShowModal(); }
