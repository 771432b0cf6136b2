// Quorvane: integrates a typed formula between two typed limits.
#include "app/command_line.h"
#include "app/start_program.h"
#include "platform/errors.h"
#include "platform/forms.h"

int main(int argc, char** argv) {
  const int status = RunCommandLine(argc, argv);
  if (status >= 0) return status;
  try {
    StartProgram();
    Application.Run();
  } catch (const Exception& error) {
    Application.ShowException(error);
  }
  return 0;
}
