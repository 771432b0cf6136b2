// The process start-up that every program of the project runs, whatever else it links: the
// platform library makes the linker take this object into each executable.
#include <cerrno>
#include <fcntl.h>
#include <unistd.h>

#include "platform/fpu.h"

namespace {

// Descriptors 0, 1 and 2 open, on /dev/null where one is closed. A closed one would go to the
// next file or connection the process opens (the display's, say), and whatever the program
// writes to standard output or error would land there. Each is opened the other way only, so
// that reading standard input or writing standard output fails with EBADF as it would have on
// the closed descriptor, and a script learns that its output went nowhere.
void OpenStandardDescriptors(int, char**, char**) {
  for (int descriptor = STDIN_FILENO; descriptor <= STDERR_FILENO; ++descriptor) {
    if (fcntl(descriptor, F_GETFD) != -1 || errno != EBADF) continue;
    const int null = open("/dev/null", descriptor == STDIN_FILENO ? O_WRONLY : O_RDONLY);
    if (null >= 0 && null != descriptor) {
      dup2(null, descriptor);
      close(null);
    }
  }
}

// The preinit array runs before any shared library's initialiser, the first of which may open
// a file already.
__attribute__((section(".preinit_array"), used)) void (*const open_standard_descriptors)(int, char**, char**) =
    OpenStandardDescriptors;

// Before main and before the program's own initialisers: the program's control word, and
// SIGFPE routed to the guards. Library initialisers ran under the default word.
__attribute__((constructor(101))) void SetUpFpuEnvironment() {
  InstallFpuFaultHandler();
  ResetFpu();
}

}  // namespace

// The symbol through which the platform library pulls this object into every executable.
extern "C" const char QuorvaneProcessStartUp = 1;
