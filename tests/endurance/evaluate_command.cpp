#include "tests/endurance/evaluate_command.h"

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "app/limit_texts.h"
#include "app/plot_window.h"
#include "compiler/compiler.h"
#include "platform/code_memory.h"
#include "platform/conversions.h"
#include "platform/fpu.h"
#include "tests/support/process_memory.h"
#include "tests/support/run_code.h"

const char* const OutcomeKindName[OutcomeKindCount] = {
    "result shown", "message box", "error box", "no outcome", "several outcomes",
};

namespace {

// No result text looks like this, so any write to the result field shows.
constexpr const char* UntouchedResult = "(untouched)";

bool IsWindowMessage(const std::string& text) {
  for (const char* message : FieldMessages)
    if (text == message) return true;
  return false;
}

bool IsFaultText(const std::string& text) {
  for (FpuFault fault : {FpuZeroDivide, FpuInvalidOperation, FpuOverflow})
    if (text == ErrorBoxText(fault)) return true;
  return false;
}

// The lower-limit check's error text for lower, or "" when the check passes or is not made: the
// window takes a text that spells an infinity for a limit of that sign before the check.
std::string NumberCheckError(const std::string& lower) {
  if (InfinityOfLimitText(lower.c_str()) != 0) return "";
  try {
    StrToFloat(lower.c_str());
  } catch (const EConvertError& error) {
    return std::string(error.what()) + ".";
  }
  return "";
}

bool IsDigitText(const char* p, const char* end) {
  if (p == end) return false;
  for (; p != end; ++p)
    if (*p < '0' || *p > '9') return false;
  return true;
}

// A text of the result formatting: fixed with 14 decimals, or exponent form. A value that is not
// a finite number is no result (it ends in the error box), so "INF" and "NAN" are not among them.
bool IsResultText(const std::string& text) {
  const char* p = text.c_str();
  const char* end = p + text.size();
  if (*p == '-') ++p;
  const char* separator = std::strstr(p, DecimalSeparator.c_str());
  const char* exponent = std::strchr(p, 'E');
  if (exponent) {
    const char* mantissa_end = separator && separator < exponent ? separator : exponent;
    const bool fraction_ok = !(separator && separator < exponent) ||
                             IsDigitText(separator + DecimalSeparator.size(), exponent);
    return mantissa_end - p == 1 && IsDigitText(p, mantissa_end) && fraction_ok &&
           IsDigitText(exponent + 1, end);
  }
  return separator && IsDigitText(p, separator) &&
         end - (separator + DecimalSeparator.size()) == 14 &&
         IsDigitText(separator + DecimalSeparator.size(), end);
}

// Compiles text as the command does and runs its code with x set, by the call that measures the
// stack pointer around it: what the code did wrong to the stack pointer or the register stack, or
// "" when it kept both. A text that does not compile, or code that faults, shows nothing.
std::string CodeEffectViolation(const std::string& text, double x) {
  // The command refuses a text longer than its formula buffer holds without compiling it.
  if (text.size() > LongestFieldText) return "";
  *FindVariable("x") = x;
  unsigned char code[CodeBufferSize];
  int position;
  RunEffect effect{0, 0};
  FpuFault fault = NoFpuFault;
  bool compiled = false;
  try {
    compiled = CompileGuarded(text.c_str(), code, &position) == NoError;
    CodePage page;
    if (compiled) fault = RunCodeGuarded(LoadCode(page, code), &effect);
  } catch (const EMathError&) {
    compiled = false;
  }
  if (!compiled || fault != NoFpuFault) return "";
  std::string violation;
  if (effect.stack_pointer_change != 0)
    violation = "moved the stack pointer by " + std::to_string(effect.stack_pointer_change);
  if (effect.fpu_depth_after != 0) {
    violation += (violation.empty() ? "" : " and ") + std::string("left ") + std::to_string(effect.fpu_depth_after) +
                 " values on the register stack";
    ResetFpu();  // so that the next command starts clean and shows only its own faults
  }
  return violation;
}

void Trigger(TForm1& form, CommandTrigger trigger) {
  TEdit* const fields[] = {form.Edit3, form.Edit4, form.Edit1};
  if (trigger == ButtonClick) {
    // As the button's own callback presses it.
    Application.HandleEvent([&] { form.Button1->Click(); });
    return;
  }
  PressKey(&form, fields[trigger], FL_Enter, "\r");
}

std::string Describe(const FieldTexts& texts) {
  auto shown = [](const std::string& text) {
    std::string quoted = "'" + text.substr(0, 60) + (text.size() > 60 ? "...'" : "'");
    return quoted + " (" + std::to_string(text.size()) + " bytes)";
  };
  return "lower " + shown(texts.lower) + ", upper " + shown(texts.upper) + ", integrand " + shown(texts.integrand);
}

}  // namespace

CommandReport RunCheckedCommand(TForm1& form, const FieldTexts& texts, CommandTrigger trigger,
                                BoxRecorder& recorder) {
  form.Edit3->value(texts.lower.data(), static_cast<int>(texts.lower.size()));
  form.Edit4->value(texts.upper.data(), static_cast<int>(texts.upper.size()));
  form.Edit1->value(texts.integrand.data(), static_cast<int>(texts.integrand.size()));
  return RunCheckedCommandOnFields(form, trigger, recorder);
}

CommandReport RunCheckedCommandOnFields(TForm1& form, CommandTrigger trigger, BoxRecorder& recorder) {
  const FieldTexts texts{form.Edit3->value(), form.Edit4->value(), form.Edit1->value()};
  form.Edit2->value(UntouchedResult);
  recorder.boxes.clear();
  const long code_bytes_before = CountMappings(ReadMappings()).code_executable_bytes;

  Trigger(form, trigger);

  CommandReport report{NoOutcome, "", {}};
  auto violation = [&](const std::string& what) { report.violations.push_back(what + "; " + Describe(texts)); };
  const bool result_written = std::strcmp(form.Edit2->value(), UntouchedResult) != 0;
  const int outcomes = static_cast<int>(recorder.boxes.size()) + (result_written ? 1 : 0);
  if (outcomes > 1) {
    report.outcome = SeveralOutcomes;
    violation("several outcomes: " + std::to_string(recorder.boxes.size()) + " boxes, result field " +
              (result_written ? "written" : "untouched"));
  } else if (outcomes == 0) {
    violation("no outcome: no box and the result field untouched");
  } else if (result_written) {
    report.outcome = ResultShown;
    report.text = form.Edit2->value();
    if (!IsResultText(report.text)) violation("result field holds '" + report.text + "'");
  } else {
    const RecordedBox& box = recorder.boxes[0];
    report.text = box.text;
    report.outcome = box.icon == StopIcon ? ErrorShown : MessageShown;
    if (box.caption != Application.Title) violation("box captioned '" + box.caption + "'");
    if (report.outcome == MessageShown && !IsWindowMessage(box.text))
      violation("message box with '" + box.text + "'");
    if (report.outcome == ErrorShown && !IsFaultText(box.text) && box.text != NumberCheckError(texts.lower))
      violation("error box with '" + box.text.substr(0, 200) + "'");
  }
  const std::string number_check_error = NumberCheckError(texts.lower);
  if (!number_check_error.empty() && (report.outcome != ErrorShown || report.text != number_check_error))
    violation("a lower limit that fails the number check must end the command with its error");
  if (InfinityOfLimitText(texts.lower.c_str()) > 0 &&
      (report.outcome != MessageShown || report.text != FieldMessages[LowerLimitField]))
    violation("a lower limit of +infinity must be refused with the lower limit's message");
  // After the number check the fields are checked in their order, the length rule first: a
  // lower limit too long for the formula buffer is refused, and so is an upper limit after a
  // lower one that spells -infinity within the buffer, whatever either spells.
  const bool lower_too_long = texts.lower.size() > LongestFieldText;
  const bool lower_passes = !lower_too_long && InfinityOfLimitText(texts.lower.c_str()) < 0;
  const int too_long_field = !number_check_error.empty()                            ? -1
                             : lower_too_long                                       ? LowerLimitField
                             : lower_passes && texts.upper.size() > LongestFieldText ? UpperLimitField
                                                                                    : -1;
  if (too_long_field >= 0 && (report.outcome != MessageShown || report.text != FieldMessages[too_long_field]))
    violation("a field text longer than the formula buffer must be refused with its field's message");

  if (FpuControlWord() != ProgramControlWord) violation("control word " + std::to_string(FpuControlWord()));
  if (FpuStackDepth() != 0) violation("x87 register stack holds " + std::to_string(FpuStackDepth()));
  const MappingCounts after = CountMappings(ReadMappings());
  if (after.code_executable_bytes != code_bytes_before)
    violation("executable code memory went from " + std::to_string(code_bytes_before) + " to " +
              std::to_string(after.code_executable_bytes) + " bytes");
  if (after.code_writable_views != 0) violation("the code page is left writable");
  if (after.writable_and_executable != 0) violation("a mapping is writable and executable");
  // A limit's code runs with x = 1; the integrand's first run is at the middle of [0, 1].
  const struct {
    const char* field;
    const std::string& text;
    double x;
  } field_codes[] = {
      {"lower limit", texts.lower,     1.0},
      {"upper limit", texts.upper,     1.0},
      {"integrand",   texts.integrand, 0.5},
  };
  for (const auto& code : field_codes)
    if (const std::string wrong = CodeEffectViolation(code.text, code.x); !wrong.empty())
      violation(std::string("the code of the ") + code.field + " " + wrong);
  return report;
}

void CheckExpectation(const Expectation& expected, CommandReport& report) {
  switch (expected.what) {
    case Expectation::Unknown: return;
    case Expectation::NoResult:
      if (report.outcome == ResultShown) report.violations.push_back("a result for a text that is no formula");
      return;
    case Expectation::Box:
      if (report.text != expected.box || report.outcome == ResultShown)
        report.violations.push_back("shows '" + report.text.substr(0, 200) + "' instead of '" + expected.box + "'");
      return;
    case Expectation::Integral: {
      char expected_text[64];
      std::snprintf(expected_text, sizeof expected_text, "%.17Lg", expected.integral);
      if (report.outcome != ResultShown) {
        report.violations.push_back("shows '" + report.text + "' instead of about " + expected_text);
        return;
      }
      std::string number = report.text;
      if (DecimalSeparator != ".")
        if (std::size_t at = number.find(DecimalSeparator); at != std::string::npos)
          number.replace(at, DecimalSeparator.size(), ".");
      const long double shown = std::strtold(number.c_str(), nullptr);
      // 14 decimals and a quadrature to 1e-14 relative: agree to a few units of the last place.
      if (!__builtin_islessequal(fabsl(shown - expected.integral), 1e-12L * (1 + fabsl(expected.integral))))
        report.violations.push_back("result " + report.text + " instead of " + expected_text);
    }
  }
}

FuzzInput ReadFuzzInput(const unsigned char* data, std::size_t size) {
  std::string texts[3];
  int field = 0;
  std::size_t i = 0;
  for (; i < size; ++i) {
    if (data[i] == 0) {
      if (++field == 3) break;
      continue;
    }
    texts[field] += static_cast<char>(data[i]);
  }
  return {{texts[0], texts[1], texts[2]}, i + 1 < size};
}

void SetPlotOpen(TForm1& form, bool open, BoxRecorder& recorder) {
  const bool shown = PlotWindow && PlotWindow->shown();
  if (open == shown) return;
  if (open) {
    Application.HandleEvent([&] { form.Plot1Click(nullptr); });
  } else {
    PlotWindow->hide();
  }
  recorder.boxes.clear();
}
