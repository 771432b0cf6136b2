#include "app/command_line.h"

#include <algorithm>
#include <cerrno>
#include <charconv>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <poll.h>
#include <string>
#include <unistd.h>

#include "app/evaluate_command.h"
#include "app/outcome_texts.h"
#include "app/refusal_texts.h"
#include "app/version.h"
#include "compiler/compiler.h"
#include "platform/errors.h"
#include "platform/output.h"
#include "quadrature/quadrature.h"

namespace {

constexpr int ConvergedStatus = 0, NotConvergedStatus = 1, FailedStatus = 2, OutputLostStatus = 3;

const char HelpText[] =
    "Usage: %1$s [--integrate LOWER UPPER INTEGRAND [--trace]]\n"
    "       %1$s --batch [--json]\n"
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
    "      --batch    read integrals from standard input, one a line: LOWER, UPPER\n"
    "                 and INTEGRAND separated by tabs; write one line for each, of\n"
    "                 the fields lower, upper, integrand, value, result, status,\n"
    "                 estimate, evaluations, limitation, reading and message\n"
    "                 separated by tabs (empty where one does not apply)\n"
    "      --json     with --batch, write each line as a JSON object of those\n"
    "                 fields (null where one does not apply)\n"
    "      --help     display this help and exit\n"
    "      --version  output version information and exit\n"
    "\n"
    "LOWER must be a plain number (or -inf), UPPER any formula (or inf); a limit may\n"
    "be a number in the locale's notation (0,5). Formulas write decimals with \".\".\n"
    "In a batch line, value and estimate are exact (\"0.3333333333333333\", always\n"
    "with \".\"), result is the 14-decimal text; status is converged, unconverged,\n"
    "refused (the message is the message box's text, then the field, why and\n"
    "where: \"Syntax Error! Integrand: Missing ')' at 9\"), failed (the error box's)\n"
    "or malformed (not three fields, longer than 4096 bytes or holding a NUL byte).\n"
    "\n"
    "Exit status: 0 the integral converged, 1 it did not converge, 2 a limit or the\n"
    "integrand was refused or the computation failed (the message is on standard\n"
    "error) or the arguments were wrong, 3 standard output could not be written\n"
    "(the reason is on standard error). With --batch, the worst status of its\n"
    "lines, a malformed line counting as 2.\n";

struct Arguments {
  bool help = false, version = false, integrate = false, trace = false, batch = false, json = false;
  // Pointers into argv, indexed by CommandField; null until --integrate has been read.
  const char* texts[CommandFieldCount] = {};
  std::string error;  // what is wrong with them; empty when nothing is
};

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
    } else if (argument == "--batch") {
      arguments.batch = true;
    } else if (argument == "--json") {
      arguments.json = true;
    } else if (argument == "--integrate") {
      if (arguments.integrate) {
        arguments.error = "option '--integrate' given twice";
      } else if (argc - k - 1 < CommandFieldCount) {
        arguments.error = "option '--integrate' requires three arguments: LOWER UPPER INTEGRAND";
      } else {
        arguments.integrate = true;
        for (const char*& text : arguments.texts) text = argv[++k];
      }
    } else if (argument.size() > 1 && argument[0] == '-') {
      arguments.error = "unrecognized option '" + argument + "'";
    } else {
      arguments.error = "unexpected argument '" + argument + "'";
    }
  }
  if (!arguments.error.empty()) return arguments;
  // A batch's lines are for a program to read: trace lines among them would break its format.
  if (arguments.trace && !arguments.integrate)
    arguments.error = "option '--trace' goes only with '--integrate'";
  else if (arguments.json && !arguments.batch)
    arguments.error = "option '--json' goes only with '--batch'";
  else if (arguments.batch && arguments.integrate)
    arguments.error = "options '--batch' and '--integrate' exclude each other";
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

void Print(const std::string& text) { WriteOutput(text.data(), static_cast<int>(text.size())); }

// "program: text" and a line end on standard error, with the signals held back as on standard
// output: a message must not end the process before it returns its status.
void Complain(const char* program, const std::string& text) {
  const std::string line = std::string(program) + ": " + text + "\n";
  WriteWhole(STDERR_FILENO, line.data(), line.size());
}

// What ended a command without a result: the text of its box and, where a field was refused,
// which, why and where, as the window's status line says it ("Syntax Error! Integrand: Missing
// ')' at 9").
std::string EndText(const CommandOutcome& outcome, const char* const texts[CommandFieldCount]) {
  if (outcome.end == CommandError) return ErrorBoxText(outcome.text);
  return outcome.text + " " + RefusalLine(outcome, texts[outcome.refused_field]);
}

int Integrate(const char* program, const Arguments& arguments) {
  CompilerTrace = arguments.trace ? WriteOutput : nullptr;
  QuadratureTrace = arguments.trace ? WriteOutput : nullptr;
  const CommandOutcome outcome = EvaluateCommand(arguments.texts[LowerLimitField], arguments.texts[UpperLimitField],
                                                 arguments.texts[IntegrandField]);
  if (outcome.end != CommandResult) {
    FlushOutput();  // the trace lines before what they led to
    Complain(program, Printable(EndText(outcome, arguments.texts)));
    return FailedStatus;
  }
  Print(ResultText(outcome.integral) + "\n" + OutcomeLines(outcome.integral, "\n") + "\n" +
        ReadingLine(outcome.integrand_reading) + "\n");
  return Converged(outcome.integral) ? ConvergedStatus : NotConvergedStatus;
}

// A batch line's statuses, with the exit status each counts as.
enum LineStatus {
  LineConverged,
  LineUnconverged,
  LineRefused,
  LineFailed,
  LineMalformed,
};

struct LineStatusForm {
  const char* word;
  int exit_status;
};

// ORDER LineStatus
const LineStatusForm LineStatuses[] = {
    {"converged",   ConvergedStatus},
    {"unconverged", NotConvergedStatus},
    {"refused",     FailedStatus},
    {"failed",      FailedStatus},
    {"malformed",   FailedStatus},
};

// The fields of a batch's output line, in the order both forms write them.
enum BatchColumn {
  LowerColumn,
  UpperColumn,
  IntegrandColumn,
  ValueColumn,
  ResultColumn,
  StatusColumn,
  EstimateColumn,
  EvaluationsColumn,
  LimitationColumn,
  ReadingColumn,
  MessageColumn,
  BatchColumnCount
};

struct BatchColumnForm {
  const char* name;
  bool number;  // written in JSON as a number, else as a string
};

// ORDER BatchColumn
const BatchColumnForm BatchColumns[BatchColumnCount] = {
    {"lower",       false},
    {"upper",       false},
    {"integrand",   false},
    {"value",       true},
    {"result",      false},
    {"status",      false},
    {"estimate",    true},
    {"evaluations", true},
    {"limitation",  false},
    {"reading",     false},
    {"message",     false},
};

// One output line: the text of each field, or none where the field does not apply.
struct BatchLine {
  LineStatus status = LineMalformed;
  std::string texts[BatchColumnCount];
  bool given[BatchColumnCount] = {};
};

void Give(BatchLine& line, BatchColumn field, const std::string& text) {
  line.texts[field] = text;
  line.given[field] = true;
}

// The shortest text that reads back as the same double, always with "."; none for a value that
// is no finite number, which JSON cannot write.
void GiveNumber(BatchLine& line, BatchColumn field, double value) {
  if (!std::isfinite(value)) return;
  char text[32];
  const std::to_chars_result written = std::to_chars(text, text + sizeof text, value);
  Give(line, field, std::string(text, written.ptr));
}

BatchLine MalformedLine(const std::string& message) {
  BatchLine line;
  Give(line, MessageColumn, message);
  return line;
}

BatchLine OutcomeLine(const char* const texts[CommandFieldCount], const CommandOutcome& outcome) {
  BatchLine line;
  Give(line, LowerColumn, texts[LowerLimitField]);
  Give(line, UpperColumn, texts[UpperLimitField]);
  Give(line, IntegrandColumn, texts[IntegrandField]);
  if (outcome.end != CommandResult) {
    line.status = outcome.end == CommandMessage ? LineRefused : LineFailed;
    Give(line, MessageColumn, EndText(outcome, texts));
    return line;
  }
  const IntegralOutcome& integral = outcome.integral;
  line.status = Converged(integral) ? LineConverged : LineUnconverged;
  GiveNumber(line, ValueColumn, integral.value);
  Give(line, ResultColumn, ResultText(integral));
  GiveNumber(line, EstimateColumn, std::fabs(integral.error_estimate));
  Give(line, EvaluationsColumn, std::to_string(integral.evaluations));
  const std::string limitation = LimitationLine(integral);
  if (!limitation.empty()) Give(line, LimitationColumn, limitation);
  Give(line, ReadingColumn, outcome.integrand_reading);
  return line;
}

// Standard input's longest line that a batch takes, without its line end: three fields of the
// formula buffer's length fit many times over.
constexpr int LongestBatchLine = 4096;

// A line of standard input as the batch command takes it: three texts, or what is wrong with it.
// line is modified in place: its tabs and its end become the texts' NULs (line[length] is
// writable).
BatchLine EvaluateLine(char* line, int length, bool too_long) {
  if (length > 0 && line[length - 1] == '\r') --length;  // a line end written as "\r\n"
  if (too_long || length > LongestBatchLine)
    return MalformedLine("Line longer than " + std::to_string(LongestBatchLine) + " bytes");
  if (std::memchr(line, '\0', length)) return MalformedLine("NUL byte in the line");
  const int fields = 1 + static_cast<int>(std::count(line, line + length, '\t'));
  if (fields != CommandFieldCount)
    return MalformedLine("Expected 3 fields separated by tabs, found " + std::to_string(fields));
  line[length] = '\0';
  char* texts[CommandFieldCount] = {line};
  for (int field = 1; field < CommandFieldCount; ++field) {
    char* const tab = std::strchr(texts[field - 1], '\t');
    *tab = '\0';
    texts[field] = tab + 1;
  }
  return OutcomeLine(texts, EvaluateCommand(texts[LowerLimitField], texts[UpperLimitField], texts[IntegrandField]));
}

std::string TabForm(const BatchLine& line) {
  std::string text;
  for (int field = 0; field < BatchColumnCount; ++field) {
    if (field > 0) text += '\t';
    if (field == StatusColumn) text += LineStatuses[line.status].word;
    else if (line.given[field]) text += Printable(line.texts[field]);
  }
  return text + "\n";
}

// The lengths and ranges of well-formed UTF-8: the first byte's range, the second byte's (every
// later byte is 0x80 to 0xBF), which leaves out overlong forms, surrogates and code points beyond
// U+10FFFF.
struct Utf8Form {
  unsigned char first_low, first_high, second_low, second_high;
  int length;
};

const Utf8Form Utf8Forms[] = {
    {0xC2, 0xDF, 0x80, 0xBF, 2},
    {0xE0, 0xE0, 0xA0, 0xBF, 3},
    {0xE1, 0xEC, 0x80, 0xBF, 3},
    {0xED, 0xED, 0x80, 0x9F, 3},
    {0xEE, 0xEF, 0x80, 0xBF, 3},
    {0xF0, 0xF0, 0x90, 0xBF, 4},
    {0xF1, 0xF3, 0x80, 0xBF, 4},
    {0xF4, 0xF4, 0x80, 0x8F, 4},
};

// The length of the UTF-8 sequence at text[0], a byte from 0x80 up, which has available bytes:
// the well-formed sequence there (*whole set), or else its longest start that some well-formed
// sequence has, at least one byte (*whole cleared), which stands for one U+FFFD as a UTF-8
// decoder replaces it.
int Utf8SequenceLength(const unsigned char* text, size_t available, bool* whole) {
  *whole = false;
  for (const Utf8Form& form : Utf8Forms) {
    if (text[0] < form.first_low || text[0] > form.first_high) continue;
    int length = 1;
    for (; length < form.length && static_cast<size_t>(length) < available; ++length) {
      const unsigned char low = length == 1 ? form.second_low : 0x80, high = length == 1 ? form.second_high : 0xBF;
      if (text[length] < low || text[length] > high) return length;
    }
    *whole = length == form.length;
    return length;
  }
  return 1;
}

// text as a JSON string: quotes, backslashes, control characters and DEL escaped, well-formed
// UTF-8 kept as it is, and each ill-formed part as U+FFFD, so that any input gives valid JSON.
std::string JsonString(const std::string& text) {
  static const char hex[] = "0123456789abcdef";
  std::string json = "\"";
  const unsigned char* bytes = reinterpret_cast<const unsigned char*>(text.data());
  for (size_t at = 0; at < text.size();) {
    const unsigned char byte = bytes[at];
    int length = 1;
    bool whole = true;
    if (byte == '"' || byte == '\\') {
      json += '\\';
      json += static_cast<char>(byte);
    } else if (byte < ' ' || byte == 0x7f) {
      json += "\\u00";
      json += hex[byte >> 4];
      json += hex[byte & 15];
    } else if (byte < 0x80) {
      json += static_cast<char>(byte);
    } else {
      length = Utf8SequenceLength(bytes + at, text.size() - at, &whole);
      json += whole ? text.substr(at, length) : "\\ufffd";
    }
    at += length;
  }
  return json + "\"";
}

std::string JsonForm(const BatchLine& line) {
  std::string text = "{";
  for (int field = 0; field < BatchColumnCount; ++field) {
    if (field > 0) text += ',';
    text += std::string("\"") + BatchColumns[field].name + "\":";
    if (field == StatusColumn) text += JsonString(LineStatuses[line.status].word);
    else if (!line.given[field]) text += "null";
    else if (BatchColumns[field].number) text += line.texts[field];
    else text += JsonString(line.texts[field]);
  }
  return text + "}\n";
}

// Standard input in lines, read in large blocks. What is queued for standard output goes out
// before every read, so that a program that waits for each answer before it sends the next line
// gets it, while a file of lines costs a write per block and not per line.
constexpr int InputBlockSize = 65536;

struct InputLines {
  char buffer[InputBlockSize + 1];  // the last byte for the NUL after a last line without "\n"
  int start = 0, end = 0;
  bool ended = false;
  int error = 0;  // errno's value when a read failed
};

// The next line of input into *line and *length, without its "\n"; false at the end of the
// input, when a read failed, or when standard output has failed. *too_long when the line is longer than LongestBatchLine
// bytes, whose bytes may then be cut.
bool NextLine(InputLines& input, char** line, int* length, bool* too_long) {
  bool cut = false;
  for (;;) {
    char* const first = input.buffer + input.start;
    char* const newline = static_cast<char*>(std::memchr(first, '\n', input.end - input.start));
    if (newline || (input.ended && (input.end > input.start || cut))) {
      *line = first;
      *length = static_cast<int>((newline ? newline : input.buffer + input.end) - first);
      *too_long = cut;
      input.start = newline ? static_cast<int>(newline + 1 - input.buffer) : input.end;
      return true;
    }
    if (input.ended) return false;
    if (input.end - input.start > LongestBatchLine + 1) {
      cut = true;  // too long already: only where it ends matters
      input.start = input.end = 0;
    } else {
      std::memmove(input.buffer, first, input.end - input.start);
      input.end -= input.start;
      input.start = 0;
    }
    if (!FlushOutput()) return false;  // nobody takes the answers: read no further
    const ssize_t got = read(STDIN_FILENO, input.buffer + input.end, InputBlockSize - input.end);
    if (got > 0) {
      input.end += static_cast<int>(got);
    } else if (got == 0) {
      input.ended = true;
    } else if (errno == EAGAIN || errno == EWOULDBLOCK) {
      struct pollfd ready = {STDIN_FILENO, POLLIN, 0};
      poll(&ready, 1, -1);
    } else if (errno != EINTR) {
      input.error = errno;
      input.ended = true;
      input.start = input.end = 0;  // a line that the failure cut short is not taken
      cut = false;
    }
  }
}

int RunBatch(const char* program, bool json) {
  CompilerTrace = nullptr;
  QuadratureTrace = nullptr;
  static InputLines input;
  int worst = ConvergedStatus;
  char* line;
  int length;
  bool too_long;
  while (OutputError() == 0 && NextLine(input, &line, &length, &too_long)) {
    const BatchLine result = EvaluateLine(line, length, too_long);
    worst = std::max(worst, LineStatuses[result.status].exit_status);
    Print(json ? JsonForm(result) : TabForm(result));
  }
  if (input.error != 0) {
    Complain(program, std::string("cannot read standard input: ") + std::strerror(input.error));
    worst = std::max(worst, FailedStatus);
  }
  return worst;
}

std::string HelpFor(const char* program) {
  const int length = std::snprintf(nullptr, 0, HelpText, program);
  std::string text(length + 1, '\0');
  std::snprintf(&text[0], text.size(), HelpText, program);
  text.pop_back();
  return text;
}

int Run(const char* program, const Arguments& arguments) {
  if (arguments.help) {
    Print(HelpFor(program));
    return ConvergedStatus;
  }
  if (arguments.version) {
    Print(std::string(program) + " " + ProgramVersion + "\n" + CopyrightNotice + "\n");
    return ConvergedStatus;
  }
  if (arguments.batch) return RunBatch(program, arguments.json);
  return Integrate(program, arguments);
}

}  // namespace

int RunCommandLine(int argc, char** argv) {
  if (argc < 2) return -1;
  const char* slash = argv[0] ? std::strrchr(argv[0], '/') : nullptr;
  const char* program = slash ? slash + 1 : argv[0] ? argv[0] : "quorvane";
  const Arguments arguments = Parse(argc, argv);
  if (!arguments.error.empty()) {
    Complain(program, Printable(arguments.error) + "\nTry '" + program + " --help' for more information.");
    return FailedStatus;
  }
  const int status = Run(program, arguments);
  if (FlushOutput()) return status;
  Complain(program, std::string("cannot write standard output: ") + std::strerror(OutputError()));
  return OutputLostStatus;
}
