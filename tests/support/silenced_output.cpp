/*
 * Points descriptor 1 at /dev/null and later restores it from a duplicate.
 */
#include "tests/support/silenced_output.h"

#include <fcntl.h>
#include <unistd.h>

#include <cstdio>

SilencedStandardOutput::SilencedStandardOutput() {
  std::fflush(stdout);
  saved_ = dup(STDOUT_FILENO);
  const int null = open("/dev/null", O_WRONLY | O_CLOEXEC);
  dup2(null, STDOUT_FILENO);
  close(null);
}

SilencedStandardOutput::~SilencedStandardOutput() {
  // Text still buffered must go out before the descriptor is restored.
  std::fflush(stdout);
  dup2(saved_, STDOUT_FILENO);
  close(saved_);
}
