#include <gtest/gtest.h>

#include "start_up.h"
#include "tests/support/program_window.h"

StartUpState StartUp;

namespace {

// The program's own start-up, up to the event loop, with its boxes recorded.
class ProgramStartUp : public ::testing::Environment {
 public:
  void SetUp() override {
    BoxRecorder recorder;
    TForm1& form = StartProgramWindow(recorder);
    StartUp = {recorder.boxes, form.visible() != 0, form.Edit3->value(), form.Edit4->value(),
               form.Edit1->value(), form.Edit2->value(), form.Edit2->tooltip(), form.Edit2->textcolor()};
  }
};

}  // namespace

int main(int argc, char** argv) {
  ::testing::InitGoogleTest(&argc, argv);
  ::testing::AddGlobalTestEnvironment(new ProgramStartUp);
  return RUN_ALL_TESTS();
}
