/*
 * Computes the expected result by calling EvaluateCommand directly, while the fixture feeds the
 * same kind of texts to Form1 through its edit fields and an Enter key.
 */
#include "tests/support/main_window_fixture.h"

#include "app/evaluate_command.h"
#include "app/outcome_texts.h"

ShownResult ResultOfCommand(const std::string& lower, const std::string& upper, const std::string& integrand) {
  const CommandOutcome outcome = EvaluateCommand(lower.c_str(), upper.c_str(), integrand.c_str());
  // EXPECT rather than ASSERT, whose bare return does not compile in a function returning a value.
  EXPECT_EQ(outcome.end, CommandResult) << integrand;
  return {ResultText(outcome.integral), ResultTooltip(outcome.integral, outcome.integrand_reading)};
}

void MainWindowFixture::SetUp() {
  Form1->Show();
  Fl::wait(0.05);  // the window gets mapped
}

void MainWindowFixture::Evaluate(const std::string& lower, const std::string& upper, const std::string& integrand,
                                 TEdit* field) {
  Form1->Edit3->value(lower.c_str());
  Form1->Edit4->value(upper.c_str());
  Form1->Edit1->value(integrand.c_str());
  PressKey(Form1, field ? field : Form1->Edit1, FL_Enter, "\r");
}
