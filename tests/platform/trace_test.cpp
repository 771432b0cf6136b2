#include "platform/trace.h"

#include <gtest/gtest.h>

#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <fcntl.h>
#include <string>
#include <sys/resource.h>
#include <unistd.h>

namespace {

// Standard output sent to descriptor while the object lives. What the trace still queues at the
// end goes to /dev/null, so that no test's lines reach the next one.
class RedirectedOutput {
 public:
  explicit RedirectedOutput(int descriptor) : saved_(dup(STDOUT_FILENO)) {
    std::fflush(stdout);
    dup2(descriptor, STDOUT_FILENO);
  }
  ~RedirectedOutput() {
    const int null = open("/dev/null", O_WRONLY);
    dup2(null, STDOUT_FILENO);
    close(null);
    FlushTrace();
    dup2(saved_, STDOUT_FILENO);
    close(saved_);
  }

 private:
  int saved_;
};

// "line 000001\n" and on: count lines, 12 bytes each.
std::string Lines(int first, int count) {
  std::string text;
  char line[24];
  for (int number = first; number < first + count; ++number) {
    std::snprintf(line, sizeof line, "line %06d\n", number);
    text += line;
  }
  return text;
}

void WriteLines(const std::string& text) {
  for (size_t at = 0; at < text.size(); at += 12) WriteTrace(text.data() + at, 12);
}

std::string ReadAll(int descriptor) {
  std::string text;
  char buffer[4096];
  for (ssize_t length; (length = read(descriptor, buffer, sizeof buffer)) > 0;) text.append(buffer, length);
  return text;
}

int TemporaryFile() {
  char path[] = "/tmp/trace_test_XXXXXX";
  const int file = mkstemp(path);
  unlink(path);
  return file;
}

// After a loss the trace goes on: a fresh regular file as standard output gets the next line,
// and nothing that was lost before it.
void ExpectTheNextLineInAFreshFile() {
  const int file = TemporaryFile();
  {
    RedirectedOutput output(file);
    WriteLines(Lines(1001, 1));
    FlushTrace();
  }
  lseek(file, 0, SEEK_SET);
  EXPECT_EQ(ReadAll(file), Lines(1001, 1));
  close(file);
}

TEST(Trace, ARegularFileGetsEveryLineInOrder) {
  const int file = TemporaryFile();
  const std::string text = Lines(1, 20000);
  {
    RedirectedOutput output(file);
    WriteLines(text);
    FlushTrace();
  }
  lseek(file, 0, SEEK_SET);
  EXPECT_EQ(ReadAll(file), text);
  close(file);
}

// 240 KB into a pipe that takes at most 64 KiB: the writer goes on at once, and what the reader
// finds later is the start of the trace, in order, whole lines lost only after it.
TEST(Trace, APipeThatNobodyReadsNeverHoldsUpTheWriter) {
  int ends[2];
  ASSERT_EQ(pipe(ends), 0);
  const std::string text = Lines(1, 20000);
  std::string received;
  {
    RedirectedOutput output(ends[1]);
    alarm(20);  // a writer that waits would hang here: end the test instead
    WriteLines(text);
    alarm(0);
    fcntl(ends[0], F_SETFL, O_NONBLOCK);
    for (std::string part; !(part = ReadAll(ends[0])).empty(); FlushTrace()) received += part;
  }
  close(ends[0]);
  close(ends[1]);
  EXPECT_GE(received.size(), 16384u);
  EXPECT_LT(received.size(), text.size());
  EXPECT_EQ(received.size() % 12, 0u);
  EXPECT_EQ(received, text.substr(0, received.size()));
}

struct RefusingOutput {
  const char* name;
  int (*open)();
};

int PipeWithoutReader() {
  int ends[2];
  if (pipe(ends) != 0) return -1;
  close(ends[0]);
  return ends[1];
}

int FullDevice() { return open("/dev/full", O_WRONLY); }

int ClosedDescriptor() {
  const int descriptor = open("/dev/null", O_WRONLY);
  close(descriptor);
  return descriptor;
}

// An output that takes nothing costs only the lines: no SIGPIPE, no error, nothing kept back.
TEST(Trace, AnOutputThatTakesNothingLosesOnlyTheLines) {
  const RefusingOutput outputs[] = {
      {"a pipe whose reader is gone", PipeWithoutReader},
      {"/dev/full", FullDevice},
      {"a closed descriptor", ClosedDescriptor},
  };
  for (const RefusingOutput& refusing : outputs) {
    SCOPED_TRACE(refusing.name);
    const int descriptor = refusing.open();
    ASSERT_GE(descriptor, 0);
    {
      RedirectedOutput output(descriptor);
      if (refusing.open == ClosedDescriptor) close(STDOUT_FILENO);
      WriteLines(Lines(1, 1000));
      FlushTrace();
      sigset_t pending;
      sigpending(&pending);
      EXPECT_FALSE(sigismember(&pending, SIGPIPE));
    }
    if (refusing.open != ClosedDescriptor) close(descriptor);
    ExpectTheNextLineInAFreshFile();
  }
}

// The process's file-size limit at bytes while the object lives.
class FileSizeLimit {
 public:
  explicit FileSizeLimit(rlim_t bytes) {
    getrlimit(RLIMIT_FSIZE, &saved_);
    const struct rlimit limited = {bytes, saved_.rlim_max};
    setrlimit(RLIMIT_FSIZE, &limited);
  }
  ~FileSizeLimit() { setrlimit(RLIMIT_FSIZE, &saved_); }

 private:
  struct rlimit saved_;
};

// `ulimit -f`: the file keeps what fits under the limit, the rest is lost as on a full disk, and
// the process goes on without SIGXFSZ (which would end it) and without lines kept back.
TEST(Trace, AFileAtTheFileSizeLimitKeepsWhatFitsAndNeverEndsTheProcess) {
  constexpr rlim_t Limit = 1000;  // not a whole number of lines: the last write is cut short
  const int file = TemporaryFile();
  const std::string text = Lines(1, 1000);
  {
    FileSizeLimit limit(Limit);
    RedirectedOutput output(file);
    WriteLines(text);
    FlushTrace();
    sigset_t pending;
    sigpending(&pending);
    EXPECT_FALSE(sigismember(&pending, SIGXFSZ));
  }
  lseek(file, 0, SEEK_SET);
  EXPECT_EQ(ReadAll(file), text.substr(0, Limit));
  close(file);
  ExpectTheNextLineInAFreshFile();
}

}  // namespace
