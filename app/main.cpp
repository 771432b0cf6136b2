// Quorvane: integrates a typed formula between two typed limits.
#include "app/start_program.h"
#include "platform/errors.h"
#include "platform/forms.h"

int main() {
  try {
    StartProgram();
    Application.Run();
  } catch (const Exception& error) {
    Application.ShowException(error);
  }
  return 0;
}
