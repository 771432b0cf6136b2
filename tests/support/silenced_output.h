// Standard output sent to /dev/null, for runs of many compilations whose trace lines are of no
// interest.
#pragma once

// Silences standard output while it exists, the trace writer's lines included.
class SilencedStandardOutput {
 public:
  SilencedStandardOutput();
  ~SilencedStandardOutput();
  SilencedStandardOutput(const SilencedStandardOutput&) = delete;
  SilencedStandardOutput& operator=(const SilencedStandardOutput&) = delete;

 private:
  int saved_;
};
