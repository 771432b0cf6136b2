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
};

extern TForm1* Form1;

// The compiled code that the command last prepared; meaningful only while a command runs.
extern void (*CurrentCode)();

// The integrand handed to the quadrature: the compiled formula with x set to the abscissa.
long double EvaluateIntegrand(double x);
