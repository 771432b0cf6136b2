// The main window: the lower limit, upper limit and integrand fields, the result field, and the
// Evaluate command (app/evaluate_command.h) that integrates the integrand between the limits.
#pragma once

#include "app/evaluate_command.h"
#include "platform/forms.h"

// The window keeps the names its controls were designed with. Their roles:
//   Edit3          the lower limit
//   Edit4          the upper limit
//   Edit1          the integrand
//   Edit2          the result, read-only; its tooltip holds the error estimate and the evaluations
//   Button1        the Evaluate button, never shown: Enter in a field and the start-up click it
//   Edit3KeyPress  the key handler of all three input fields: Enter runs the command
//   Label1         "Lower Limit", above Edit3
//   Label2         "Upper Limit", above Edit4
//   Label3         the integrand's caption, above Edit1
//   Label4         "Result", above Edit2
//   Label5         the note beside the result
//   StatusBar1     the line below them all: how the last Evaluate read the integrand, or why it
//                  refused a field

class TForm1 : public TForm {
 public:
  TForm1();

  TMainMenu* MainMenu1;
  TEdit* Edit2;
  TButton* Button1;
  TEdit* Edit3;
  TEdit* Edit4;
  TEdit* Edit1;
  TLabel* Label1;
  TLabel* Label2;
  TLabel* Label3;
  TLabel* Label4;
  TLabel* Label5;
  TLabel* StatusBar1;

  void FormCreate(Fl_Widget* Sender);
  void FormKeyDown(Fl_Widget* Sender, unsigned short& Key, TShiftState Shift);
  // The Evaluate command.
  void Button1Click(Fl_Widget* Sender);
  void Edit3KeyPress(Fl_Widget* Sender, char& Key);
  void Exit1Click(Fl_Widget* Sender);
  void About1Click(Fl_Widget* Sender);
  // View > Plot and F2: shows the Plot window and runs the Evaluate command for it.
  void Plot1Click(Fl_Widget* Sender);
  // View > History and Ctrl+H: shows the History window.
  void History1Click(Fl_Widget* Sender);
  // Edit > Copy Result and Ctrl+Shift+C: the result field's text to the clipboard.
  void CopyResult1Click(Fl_Widget* Sender);
  // Help > Contents and F1: the help file at its contents page.
  void Contents1Click(Fl_Widget* Sender);
};

extern TForm1* Form1;

// The client area with the menu bar and the status line, in designed pixels.
extern const FormSize MainWindowSize;

// Shows outcome in the result field: the value as the result text, drawn in red when the
// integral did not converge, and the estimate, the evaluations, what limited the accuracy if
// anything did, and the integrand's reading as the field's tooltip. A value that is not a finite
// number is no result: it throws EMathError(FpuInvalidOperation) and leaves the field as it was.
void ShowOutcome(TEdit* result_field, const IntegralOutcome& outcome, const std::string& reading);
