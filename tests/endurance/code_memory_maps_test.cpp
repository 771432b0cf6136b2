// The kernel's view of the pages that hold compiled code: never writable and executable at once,
// while a formula is compiled into them and while their code runs.
#include <gtest/gtest.h>

#include <atomic>
#include <set>
#include <string>
#include <thread>
#include <vector>

#include "compiler/compiler.h"
#include "platform/code_memory.h"
#include "tests/support/process_memory.h"
#include "tests/support/run_code.h"

namespace {

constexpr const char* Formula = "sin(x)*x^2+atan2(x,hypot(x,1))-lngamma(x+2)";

// Reads /proc/self/maps from a second thread while the test's thread works, and remembers every
// mapping seen writable and executable and every state the watched page was seen in. Only the
// sampling thread touches that record until Stop() has joined it; while it runs, the test's
// thread sees its progress through two atomics.
class MapsSampler {
 public:
  struct Record {
    int samples = 0;
    std::set<std::string> watched_states;
    std::vector<std::string> writable_and_executable;
  };

  explicit MapsSampler(const unsigned char* watched) : watched_(watched), thread_([this] { Sample(); }) {}
  ~MapsSampler() { Stop(); }

  int samples() const { return samples_.load(); }
  bool SawWatchedPageWritable() const { return saw_writable_.load(); }

  // Ends the sampling; the record is complete from here on.
  const Record& Stop() {
    stop_ = true;
    if (thread_.joinable()) thread_.join();
    return record_;
  }

 private:
  void Sample() {
    while (!stop_) {
      const std::vector<Mapping> mappings = ReadMappings();
      for (const Mapping& mapping : mappings)
        if (IsWritableAndExecutable(mapping))
          record_.writable_and_executable.push_back(mapping.permissions + " " + mapping.path);
      const Mapping* page = MappingHolding(mappings, watched_);
      const std::string state = page ? page->permissions : "unmapped";
      record_.watched_states.insert(state);
      if (state == "rw-p") saw_writable_ = true;
      samples_ = ++record_.samples;
    }
  }

  const unsigned char* watched_;
  Record record_;
  std::atomic<int> samples_{0};
  std::atomic<bool> saw_writable_{false};
  std::atomic<bool> stop_{false};
  std::thread thread_;  // last: it starts sampling as soon as it is built
};

class CodeMemoryMaps : public ::testing::Test {
 protected:
  void SetUp() override {
    *FindVariable("x") = 0.75;
    ASSERT_EQ(Compile(), NoError);
  }

  // As the Evaluate command compiles: the page opened, written, sealed.
  CompileStatus Compile() {
    const CompileStatus status = CompileExpression(Formula, page.Open(), &ResultSlot, &position);
    page.Seal();
    return status;
  }

  CodePage page;
  int position;
};

TEST_F(CodeMemoryMaps, BetweenCompilationAndCallThePageIsReadAndExecuteOnly) {
  const std::vector<Mapping> mappings = ReadMappings();
  const Mapping* mapping = MappingHolding(mappings, page.Bytes());
  ASSERT_NE(mapping, nullptr);
  EXPECT_EQ(mapping->permissions, "r-xp");
  EXPECT_EQ(CountMappings(mappings).writable_and_executable, 0);
}

TEST_F(CodeMemoryMaps, WhileFormulasAreCompiledNoPageIsWritableAndExecutable) {
  MapsSampler sampler(page.Bytes());
  // Until the sampler has caught the page open for writing at least once, or long enough that it
  // should have many times over.
  for (int compilation = 0; compilation < 200000; ++compilation) {
    ASSERT_EQ(Compile(), NoError);
    if (compilation % 1000 == 0 && sampler.samples() > 20 && sampler.SawWatchedPageWritable()) break;
  }
  const MapsSampler::Record& seen = sampler.Stop();
  EXPECT_GT(seen.samples, 20);
  EXPECT_TRUE(seen.writable_and_executable.empty()) << seen.writable_and_executable[0];
  EXPECT_EQ(seen.watched_states.count("rw-p"), 1u);
  for (const std::string& state : seen.watched_states) EXPECT_TRUE(state == "rw-p" || state == "r-xp") << state;
}

TEST_F(CodeMemoryMaps, WhileCompiledCodeRunsItsPageIsReadAndExecuteOnly) {
  MapsSampler sampler(page.Bytes());
  RunEffect effect;
  for (int run = 0; run < 2000000 && sampler.samples() < 200; ++run) ASSERT_EQ(RunCodeGuarded(page.Bytes(), &effect), NoFpuFault);
  const MapsSampler::Record& seen = sampler.Stop();
  EXPECT_GE(seen.samples, 200);
  EXPECT_TRUE(seen.writable_and_executable.empty()) << seen.writable_and_executable[0];
  EXPECT_EQ(seen.watched_states, std::set<std::string>{"r-xp"});
}

}  // namespace
