// The program's main window shown for a test, with its boxes recorded, and the Evaluate command
// run on it as the user runs it.
#pragma once

#include <gtest/gtest.h>

#include <string>

#include "app/main_window.h"
#include "tests/support/gui_events.h"

class MainWindowFixture : public ::testing::Test {
 protected:
  void SetUp() override;

  // Types the three texts and presses Enter in field (the integrand field unless given).
  void Evaluate(const std::string& lower, const std::string& upper, const std::string& integrand,
                TEdit* field = nullptr);

  BoxRecorder recorder;
};
