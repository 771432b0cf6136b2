// The main window: the lower limit, upper limit and integrand fields, the result field, and the
// Evaluate command that integrates the integrand between the limits.
#pragma once

#include "platform/forms.h"

class TForm1 : public TForm {
 public:
  TForm1();

  TMainMenu* MainMenu1;
  TEdit* Edit2;    // result
  TButton* Button1;
  TEdit* Edit3;    // lower limit
  TEdit* Edit4;    // upper limit
  TEdit* Edit1;    // integrand
  TLabel* Label1;
  TLabel* Label2;
  TLabel* Label3;
  TLabel* Label4;
  TLabel* Label5;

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

// The compiled code that the command last prepared; meaningful only while a command runs.
extern void (*CurrentCode)();

// The integrand handed to the quadrature: the compiled formula with x set to the abscissa.
long double EvaluateIntegrand(double x);

// The same at -x: the integrand mirrored, for a half line towards -infinity.
long double EvaluateMirroredIntegrand(double x);

// The calls of EvaluateIntegrand since the command last cleared it.
extern long IntegrandEvaluations;

// What one integration gave.
struct IntegralOutcome {
  double value;
  double error_estimate;  // as the quadrature signs it: negative when it did not converge
  long evaluations;       // calls of the integrand
};

// Shows outcome in the result field: the value as the result text, drawn in red when the
// integral did not converge, and the estimate and the evaluations as the field's tooltip. A value
// that is not a finite number is no result: it throws EMathError(FpuInvalidOperation) and leaves
// the field as it was.
void ShowOutcome(TEdit* result_field, const IntegralOutcome& outcome);
