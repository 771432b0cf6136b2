#include "tests/support/silenced_output.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdio>
#include <string>

#include "platform/trace.h"

namespace {

// What standard output received while body ran, the trace writer's lines flushed at the end.
template <class Body>
std::string StandardOutputOf(Body body) {
  FlushTrace();
  std::fflush(stdout);
  const int saved = dup(STDOUT_FILENO);
  std::FILE* captured = std::tmpfile();
  dup2(fileno(captured), STDOUT_FILENO);
  body();
  FlushTrace();
  std::fflush(stdout);
  dup2(saved, STDOUT_FILENO);
  close(saved);
  std::rewind(captured);
  std::string text;
  char buffer[256];
  while (std::fgets(buffer, sizeof buffer, captured)) text += buffer;
  std::fclose(captured);
  return text;
}

void Trace(const std::string& line) { WriteTrace(line.c_str(), static_cast<int>(line.size())); }

// The trace writer holds short lines back: none of those queued while silenced may come out
// afterwards, and none queued before may be lost.
TEST(SilencedStandardOutput, SilencesTheTraceLinesQueuedWhileItLastsAndNoOthers) {
  const std::string output = StandardOutputOf([] {
    Trace("before\n");
    {
      const SilencedStandardOutput silenced;
      Trace("while silenced\n");
      std::printf("printed while silenced\n");
    }
    Trace("after\n");
  });
  EXPECT_EQ(output, "before\nafter\n");
}

}  // namespace
