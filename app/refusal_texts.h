// Why the Evaluate command refused a field, in words and with the place: the texts that the
// window's status line and the command line show beside the message box's fixed text.
#pragma once

#include <string>

#include "app/evaluate_command.h"

// The fields' names, indexed by CommandField ("Integrand").
extern const char* const FieldNames[CommandFieldCount];

// Why the command refused field_text, the text of outcome's refused field, as outcome tells it
// (the compiler's status and where it stopped), the place counted from 1: "Unknown function 'foo'
// at 1", "Missing ')' at 9", "Text longer than 199 characters".
std::string RefusalReason(const CommandOutcome& outcome, const char* field_text);

// The reason after the field's name: "Integrand: Unknown function 'foo' at 1".
std::string RefusalLine(const CommandOutcome& outcome, const char* field_text);
