// Runs the window's Evaluate command on a table of field texts that end it in every way (a
// result, each message, a fault, the number check's error, the half line), each command between
// two marker system calls that a tracer sees: a write of "command begins" or "command ends" to
// descriptor -1, which fails at once and touches nothing.
#include <unistd.h>

#include <cstring>

#include "platform/forms.h"
#include "tests/support/program_window.h"

namespace {

const struct {
  const char *lower, *upper, *integrand;
} Commands[] = {
    {"0",   "1",   "x^2"},
    {"0",   "3",   "exp(-x*x)"},
    {"Pi",  "1",   "x^2"},
    {"0",   "1+",  "x^2"},
    {"0",   "1",   "q*x"},
    {"0",   "1",   "1/(x-x)"},
    {"0",   "Inf", "exp(-x)"},
    {"-Inf", "Inf", "1/(1+x*x)"},
    {"0",   "1",   "x^2"},
};

void Mark(const char* text) {
  if (write(-1, text, std::strlen(text)) >= 0) _exit(2);
}

}  // namespace

int main() {
  BoxRecorder recorder;
  TForm1& form = StartProgramWindow(recorder);
  for (const auto& command : Commands) {
    form.Edit3->value(command.lower);
    form.Edit4->value(command.upper);
    form.Edit1->value(command.integrand);
    Mark("command begins");
    Application.HandleEvent([&] { form.Button1->Click(); });  // as the event loop runs it
    Mark("command ends");
  }
  return 0;
}
