// Runs the Evaluate command on a table of field texts that end it in every way (a result, each
// message, a fault, the number check's error, the half line and the whole line), each command
// between two marker system calls that a tracer sees: a write of "command begins" or "command
// ends" to descriptor -1, which fails at once and touches nothing.
#include <unistd.h>

#include <cstring>

#include "app/evaluate_command.h"
#include "compiler/compiler.h"
#include "platform/trace.h"

namespace {

const struct {
  const char *lower, *upper, *integrand;
} Commands[] = {
    {"0",    "1",   "x^2"},
    {"0",    "3",   "exp(-x*x)"},
    {"Pi",   "1",   "x^2"},
    {"0",    "1+",  "x^2"},
    {"0",    "1",   "q*x"},
    {"0",    "1",   "1/(x-x)"},
    {"0",    "inf", "exp(-x)"},
    {"-inf", "inf", "1/(1+x*x)"},
    {"0",    "1",   "x^2"},
};

void Mark(const char* text) {
  if (write(-1, text, std::strlen(text)) >= 0) _exit(2);
}

}  // namespace

int main() {
  CompilerTrace = WriteTrace;  // as the program's entry point sets it
  for (const auto& command : Commands) {
    Mark("command begins");
    EvaluateCommand(command.lower, command.upper, command.integrand);
    Mark("command ends");
  }
  return 0;
}
