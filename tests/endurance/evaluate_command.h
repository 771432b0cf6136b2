// One Evaluate command of the program's window, run as the user runs it and checked for what it
// must leave behind, whatever the texts in the fields.
#pragma once

#include <string>
#include <vector>

#include "app/main_window.h"
#include "tests/endurance/field_texts.h"
#include "tests/support/gui_events.h"

// How the command is started: Enter in one of the three input fields, or the programmatic click
// of the invisible button as at start-up.
enum CommandTrigger {
  EnterInLowerLimit,
  EnterInUpperLimit,
  EnterInIntegrand,
  ButtonClick,
  CommandTriggerCount
};

enum OutcomeKind {
  ResultShown,
  MessageShown,
  ErrorShown,
  NoOutcome,
  SeveralOutcomes,
  OutcomeKindCount
};

// Indexed by OutcomeKind.
extern const char* const OutcomeKindName[OutcomeKindCount];

struct CommandReport {
  OutcomeKind outcome;
  std::string text;                     // the result field, or the box's text
  std::vector<std::string> violations;  // empty when the command left everything as it must
};

// Puts texts into the fields of form, runs the command by trigger with the boxes recorded, and
// checks: exactly one outcome; the result field untouched unless the command succeeded, and a
// result text then; only the window's messages and the platform's error texts in boxes; the
// control word 0x1332 and an empty register stack; the code page's writable view inaccessible
// again; no mapping both writable and executable; and the code of each field's text, compiled and
// run again by the call that measures the stack pointer, keeps the stack pointer and leaves no
// value on the x87 stack.
CommandReport RunCheckedCommand(TForm1& form, const FieldTexts& texts, CommandTrigger trigger,
                                BoxRecorder& recorder);

// The same on the texts that the fields hold.
CommandReport RunCheckedCommandOnFields(TForm1& form, CommandTrigger trigger, BoxRecorder& recorder);

// Adds to report's violations where it differs from what expected says.
void CheckExpectation(const Expectation& expected, CommandReport& report);

// A fuzz input: lower limit, NUL, upper limit, NUL, integrand; missing texts are empty. The Plot
// window is open for the command when the input goes on after a third NUL; what follows it is
// ignored.
struct FuzzInput {
  FieldTexts texts;
  bool plot_open;
};

FuzzInput ReadFuzzInput(const unsigned char* data, std::size_t size);

// Opens the Plot window as View > Plot does (which runs a command on the fields, its boxes
// recorded and dropped), or closes it.
void SetPlotOpen(TForm1& form, bool open, BoxRecorder& recorder);
