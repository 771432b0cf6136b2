// Linked into every test program of windows: a test program started by hand on a developer's
// display runs itself again on a display of its own (with_display.sh), so that its windows, the
// keyboard focus, the clipboard and the X resources it sets stay off the display it was given.
#include <unistd.h>

#include <climits>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <vector>

namespace {

// with_display.sh names the display it made in QUORVANE_OWN_DISPLAY.
bool OnOwnDisplay() {
  const char* own = std::getenv("QUORVANE_OWN_DISPLAY");
  const char* display = std::getenv("DISPLAY");
  return own && display && std::strcmp(own, display) == 0;
}

__attribute__((constructor)) void RunOnOwnDisplay(int argc, char** argv, char**) {
  if (OnOwnDisplay()) return;
  char program[PATH_MAX];
  const ssize_t length = readlink("/proc/self/exe", program, sizeof program - 1);
  if (length <= 0) return;
  program[length] = '\0';
  std::vector<char*> arguments{const_cast<char*>(QUORVANE_WITH_DISPLAY), program};
  arguments.insert(arguments.end(), argv + 1, argv + argc);
  arguments.push_back(nullptr);
  execv(QUORVANE_WITH_DISPLAY, arguments.data());
  std::perror("cannot start a display of its own (" QUORVANE_WITH_DISPLAY ")");
  _exit(127);
}

}  // namespace
