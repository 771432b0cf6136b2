/*
 * Turns the program's arguments into one run without a window and an exit status. Parse gathers
 * the flags and the three texts, or the first error it meets; RunCommandLine then acts in a fixed
 * order: error, help, version, integration. Integrate hands the texts to EvaluateCommand and
 * writes a result to standard output, a refusal or fault to standard error.
 */
#include "app/command_line.h"

#include <cstdio>
#include <cstring>
#include <string>

#include "app/evaluate_command.h"
#include "app/outcome_texts.h"
#include "app/version.h"
#include "compiler/compiler.h"
#include "platform/errors.h"
#include "platform/trace.h"
#include "quadrature/quadrature.h"

namespace {

constexpr int ConvergedStatus = 0, NotConvergedStatus = 1, FailedStatus = 2;

// This is a printf format whose one argument is the program's name, used by each %1$s, so a
// literal percent sign added here must be doubled.
const char HelpText[] =
    "Usage: %1$s [--integrate LOWER UPPER INTEGRAND [--trace]]\n"
    "       %1$s --help | --version\n"
    "Compute the definite integral of a formula in x between two limits.\n"
    "Without options, open the window.\n"
    "\n"
    "      --integrate LOWER UPPER INTEGRAND\n"
    "                 print the integral with 14 decimals, its error estimate and\n"
    "                 evaluations, what limited it if anything did, and the\n"
    "                 integrand as the compiler read it; needs no display\n"
    "      --trace    with --integrate, also print the compiler's and the\n"
    "                 quadrature's trace lines\n"
    "      --help     display this help and exit\n"
    "      --version  output version information and exit\n"
    "\n"
    "LOWER must be a plain number (or -inf), UPPER any formula (or inf); a limit may\n"
    "be a number in the locale's notation (0,5). Formulas write decimals with \".\".\n"
    "\n"
    "Exit status: 0 the integral converged, 1 it did not converge, 2 a limit or the\n"
    "integrand was refused or the computation failed (the message is on standard\n"
    "error) or the arguments were wrong.\n";

struct Arguments {
  bool help = false, version = false, integrate = false, trace = false;
  // Pointers into argv, indexed by CommandField; null until --integrate has been read.
  const char* texts[CommandFieldCount] = {};
  std::string error;  // what is wrong with them; empty when nothing is
};

// Stops at the first error, but not at --help or --version, so a wrong argument after either still
// ends in the error.
Arguments Parse(int argc, char** argv) {
  Arguments arguments;
  for (int k = 1; k < argc && arguments.error.empty(); ++k) {
    const std::string argument = argv[k];
    if (argument == "--help") {
      arguments.help = true;
    } else if (argument == "--version") {
      arguments.version = true;
    } else if (argument == "--trace") {
      arguments.trace = true;
    } else if (argument == "--integrate") {
      if (arguments.integrate) {
        arguments.error = "option '--integrate' given twice";
      } else if (argc - k - 1 < CommandFieldCount) {
        // Reached when fewer than three arguments follow: for "quorvane --integrate 0 1", argc is
        // 4 and k is 1, which leaves 2.
        arguments.error = "option '--integrate' requires three arguments: LOWER UPPER INTEGRAND";
      } else {
        arguments.integrate = true;
        // Takes the next three arguments whatever they look like, so that "-inf" or "-x" is not
        // read as an option. k ends on the last one taken.
        for (const char*& text : arguments.texts) text = argv[++k];
      }
    } else if (argument.size() > 1 && argument[0] == '-') {
      // A lone "-" is too short for this branch and is reported as an unexpected argument.
      arguments.error = "unrecognized option '" + argument + "'";
    } else {
      arguments.error = "unexpected argument '" + argument + "'";
    }
  }
  // Checked after the loop because --trace may stand before --integrate.
  if (arguments.error.empty() && arguments.trace && !arguments.integrate)
    arguments.error = "option '--trace' goes only with '--integrate'";
  return arguments;
}

// A text for a terminal as the message box draws it: a control character as ^X.
std::string Printable(const std::string& text) {
  std::string printable;
  for (const char c : text) {
    // Unsigned, because where char is signed the bytes of UTF-8 text are negative and would count
    // as control characters.
    const unsigned char byte = static_cast<unsigned char>(c);
    if (byte < ' ' || byte == 0x7f) {
      printable += '^';
      // Flipping this bit gives the caret form: a line feed, 0x0a, becomes 0x4a, so "^J", and 0x7f
      // becomes 0x3f, so "^?".
      printable += static_cast<char>(byte ^ 0x40);
    } else {
      printable += c;
    }
  }
  return printable;
}

int Integrate(const char* program, const Arguments& arguments) {
  CompilerTrace = arguments.trace ? WriteTrace : nullptr;
  QuadratureTrace = arguments.trace ? WriteTrace : nullptr;
  const CommandOutcome outcome = EvaluateCommand(arguments.texts[LowerLimitField], arguments.texts[UpperLimitField],
                                                 arguments.texts[IntegrandField]);
  FlushTrace();  // the trace lines before what they led to
  if (outcome.end != CommandResult) {
    // A refused field's message is printed as it stands; only an error's message goes through
    // ErrorBoxText.
    const std::string text = outcome.end == CommandError ? ErrorBoxText(outcome.text) : outcome.text;
    std::fprintf(stderr, "%s: %s\n", program, Printable(text).c_str());
    return FailedStatus;
  }
  std::printf("%s\n%s\n%s\n", ResultText(outcome.integral).c_str(), OutcomeLines(outcome.integral, "\n").c_str(),
              ReadingLine(outcome.integrand_reading).c_str());
  std::fflush(stdout);
  // An integral that did not converge has been printed all the same; the status is then 1.
  return Converged(outcome.integral) ? ConvergedStatus : NotConvergedStatus;
}

}  // namespace

int RunCommandLine(int argc, char** argv) {
  if (argc < 2) return -1;
  // Keeps what follows the last slash, so "./build/quorvane" is shown as "quorvane"; a name
  // without a slash is used whole.
  const char* slash = argv[0] ? std::strrchr(argv[0], '/') : nullptr;
  const char* program = slash ? slash + 1 : argv[0] ? argv[0] : "quorvane";
  const Arguments arguments = Parse(argc, argv);
  if (!arguments.error.empty()) {
    std::fprintf(stderr, "%s: %s\nTry '%s --help' for more information.\n", program,
                 Printable(arguments.error).c_str(), program);
    return FailedStatus;
  }
  if (arguments.help) {
    std::printf(HelpText, program);
    return ConvergedStatus;
  }
  if (arguments.version) {
    std::printf("%s %s\n%s\n", program, ProgramVersion, CopyrightNotice);
    return ConvergedStatus;
  }
  return Integrate(program, arguments);
}
