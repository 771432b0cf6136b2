#include <gtest/gtest.h>

#include "tests/endurance/evaluate_command.h"
#include "tests/endurance/program_under_test.h"
#include "tests/endurance/soak.h"
#include "tests/support/program_window.h"

BoxRecorder* ProgramBoxes;

namespace {

// Created when the tests run, not when they are only listed: listing has no display.
class ProgramWindow : public ::testing::Environment {
 public:
  void SetUp() override {
    ProgramBoxes = &recorder_;
    StartProgramWindow(recorder_);
  }

 private:
  BoxRecorder recorder_;
};

}  // namespace

int main(int argc, char** argv) {
  KeepFreedMemoryInTheProcess(argv);
  ::testing::InitGoogleTest(&argc, argv);
  ::testing::AddGlobalTestEnvironment(new ProgramWindow);
  return RUN_ALL_TESTS();
}
