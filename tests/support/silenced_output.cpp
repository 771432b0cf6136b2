#include "tests/support/silenced_output.h"

#include <fcntl.h>
#include <unistd.h>

#include <cstdio>

#include "platform/trace.h"

// The trace writer queues its lines: what it holds from before goes out to the real output
// first, and what it took while silenced goes to /dev/null (which takes all) before the output
// comes back.
SilencedStandardOutput::SilencedStandardOutput() {
  FlushTrace();
  std::fflush(stdout);
  saved_ = dup(STDOUT_FILENO);
  const int null = open("/dev/null", O_WRONLY | O_CLOEXEC);
  dup2(null, STDOUT_FILENO);
  close(null);
}

SilencedStandardOutput::~SilencedStandardOutput() {
  FlushTrace();
  std::fflush(stdout);
  dup2(saved_, STDOUT_FILENO);
  close(saved_);
}
