#include <gtest/gtest.h>

#include "app/about.h"
#include "app/main_window.h"
#include "start_up.h"

StartUpState StartUp;

namespace {

// The program's own start-up, up to the event loop, with its boxes recorded.
class ProgramStartUp : public ::testing::Environment {
 public:
  void SetUp() override {
    BoxRecorder recorder;
    Application.Initialize();
    Application.HelpFile = "quorv.hlp";
    Application.CreateForm(Form1);
    Application.CreateForm(AboutBox);
    StartUp = {recorder.boxes, Form1->visible() != 0, Form1->Edit3->value(), Form1->Edit4->value(),
               Form1->Edit1->value(), Form1->Edit2->value(), Form1->Edit2->tooltip(),
               Form1->Edit2->textcolor()};
  }
};

}  // namespace

int main(int argc, char** argv) {
  ::testing::InitGoogleTest(&argc, argv);
  ::testing::AddGlobalTestEnvironment(new ProgramStartUp);
  return RUN_ALL_TESTS();
}
