// The program's main window shown for a test, with its boxes recorded, and the Evaluate command
// run on it as the user runs it.
#pragma once

#include <gtest/gtest.h>

#include <string>

#include "app/main_window.h"
#include "tests/support/gui_events.h"

// What the result field shows for the integral the Evaluate command gives the texts, computed
// without the window: its text and its tooltip (the estimate line, the limitation line if any, the
// reading, the value in full where the text leaves digits out). The figures in them are the quadrature's; a test of the window compares with these
// rather than with figures of its own.
struct ShownResult {
  std::string text, tooltip;
};

ShownResult ResultOfCommand(const std::string& lower, const std::string& upper, const std::string& integrand);

class MainWindowFixture : public ::testing::Test {
 protected:
  void SetUp() override;

  // Types the three texts and presses Enter in field (the integrand field unless given).
  void Evaluate(const std::string& lower, const std::string& upper, const std::string& integrand,
                TEdit* field = nullptr);

  BoxRecorder recorder;
};
