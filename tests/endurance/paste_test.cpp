#include <gtest/gtest.h>

#include "tests/endurance/evaluate_command.h"
#include "tests/endurance/program_under_test.h"
#include "tests/support/silenced_output.h"

namespace {

constexpr std::size_t Megabyte = 1 << 20;

// A megabyte on the clipboard, pasted into each field with the keyboard's paste, then Enter: the
// field keeps what its maximum size lets in, and the command answers with the message that its
// text calls for (the formula buffer holds 199 characters).
TEST(Paste, AMegabyteFromTheClipboardIsCutToTheFieldsSizeAndRefusedAsTooLong) {
  Form1->Show();
  Fl::wait(0.05);
  std::string clipboard;
  while (clipboard.size() < Megabyte) clipboard += "sin(x)+";
  clipboard.resize(Megabyte);
  const CommandTrigger enter_in[] = {EnterInLowerLimit, EnterInUpperLimit, EnterInIntegrand};
  TEdit* const fields[] = {Form1->Edit3, Form1->Edit4, Form1->Edit1};
  const char* const refusals[] = {nullptr, FieldMessages[UpperLimitField], FieldMessages[IntegrandField]};
  SilencedStandardOutput silence;
  for (int field = 0; field < 3; ++field) {
    SCOPED_TRACE(field);
    Form1->Edit3->value("0");
    Form1->Edit4->value("1");
    Form1->Edit1->value("x");
    fields[field]->value("");
    Fl::copy(clipboard.data(), static_cast<int>(clipboard.size()), 1);
    Fl::focus(fields[field]);
    Fl::paste(*fields[field], 1);
    const int pasted = fields[field]->size();
    EXPECT_GT(pasted, 199);
    EXPECT_LE(pasted, fields[field]->maximum_size());
    EXPECT_EQ(std::string(fields[field]->value()), clipboard.substr(0, static_cast<std::size_t>(pasted)));

    const CommandReport report = RunCheckedCommandOnFields(*Form1, enter_in[field], *ProgramBoxes);
    EXPECT_TRUE(report.violations.empty()) << report.violations[0];
    if (refusals[field]) {
      EXPECT_EQ(report.outcome, MessageShown);
      EXPECT_EQ(report.text, refusals[field]);
    } else {
      // The lower limit fails the number check first, its error quoting the whole text.
      EXPECT_EQ(report.outcome, ErrorShown);
      EXPECT_EQ(report.text, "'" + clipboard.substr(0, static_cast<std::size_t>(pasted)) +
                                 "' is not a valid floating point value.");
    }
  }
  Form1->hide();
}

}  // namespace
