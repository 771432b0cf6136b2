#include <gtest/gtest.h>

#include <spawn.h>
#include <string>
#include <sys/wait.h>
#include <unistd.h>

#include "platform/fpu.h"

namespace {

// The probe's report, run with descriptors 0, 1 and 2 closed and a pipe on descriptor 3.
std::string ProbeWithClosedStandardDescriptors() {
  int report[2];
  if (pipe(report) != 0) return "no pipe";
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_adddup2(&actions, report[1], 3);
  for (int descriptor = 0; descriptor <= 2; ++descriptor) posix_spawn_file_actions_addclose(&actions, descriptor);
  char program[] = START_UP_PROBE;
  char* arguments[] = {program, nullptr};
  char* environment[] = {nullptr};
  pid_t child;
  const int spawned = posix_spawn(&child, program, &actions, nullptr, arguments, environment);
  posix_spawn_file_actions_destroy(&actions);
  close(report[1]);
  std::string text;
  char buffer[256];
  for (ssize_t length; (length = read(report[0], buffer, sizeof buffer)) > 0;) text.append(buffer, length);
  close(report[0]);
  if (spawned != 0) return "not started";
  int status;
  waitpid(child, &status, 0);
  if (!WIFEXITED(status) || WEXITSTATUS(status) != 0) text += " (failed)";
  return text;
}

TEST(StartUp, ThisProgramRunsUnderTheProgramsControlWord) {
  EXPECT_EQ(FpuControlWord(), ProgramControlWord);
  EXPECT_EQ(FpuStackDepth(), 0);
}

// Whatever the program links of the platform, the start-up is in it: the control word is set and
// closed standard descriptors lead to /dev/null, where nothing else can take their numbers, open
// only the way that makes their use fail as on the closed descriptor.
TEST(StartUp, RunsInAProgramThatUsesOnlyTheNumberCheck) {
  EXPECT_EQ(ProbeWithClosedStandardDescriptors(), "1332 /dev/null(w) /dev/null(r) /dev/null(r)");
}

}  // namespace
