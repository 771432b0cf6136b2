// The kernel's view of the memory that holds compiled code: never writable and executable at
// once, its executable address never writable, and no writable view of it while no command runs.
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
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

// What the test's thread tells the sampler: whether a command (the life of a CodePage) is under
// way, and how many have begun.
struct Commands {
  std::atomic<bool> running{false};
  std::atomic<int> begun{0};
};

// Reads /proc/self/maps from a second thread while the test's thread works, and remembers every
// mapping seen writable and executable, every state the executable page was seen in, and the
// writable views of the code seen while a command ran and while none did. A sample counts as
// outside a command when no command ran when it started nor when it ended and none began in
// between. Only the sampling thread touches the record until Stop() has joined it; while it
// runs, the test's thread sees its progress through atomics.
class MapsSampler {
 public:
  struct Record {
    int samples = 0;
    int samples_outside = 0;
    int writable_views_inside = 0;
    int writable_views_outside = 0;
    std::set<std::string> executable_states;
    std::vector<std::string> writable_and_executable;
  };

  MapsSampler(const unsigned char* executable, const Commands* commands)
      : executable_(executable), commands_(commands), thread_([this] { Sample(); }) {}
  ~MapsSampler() { Stop(); }

  int samples() const { return samples_.load(); }
  int samples_outside() const { return samples_outside_.load(); }
  bool SawWritableView() const { return saw_writable_view_.load(); }

  // Ends the sampling; the record is complete from here on.
  const Record& Stop() {
    stop_ = true;
    if (thread_.joinable()) thread_.join();
    return record_;
  }

 private:
  void Sample() {
    while (!stop_) {
      const int begun = commands_ ? commands_->begun.load() : 0;
      const bool running_at_start = commands_ && commands_->running.load();
      const std::vector<Mapping> mappings = ReadMappings();
      const bool outside =
          commands_ && !running_at_start && !commands_->running.load() && commands_->begun.load() == begun;
      for (const Mapping& mapping : mappings)
        if (IsWritableAndExecutable(mapping))
          record_.writable_and_executable.push_back(mapping.permissions + " " + mapping.path);
      const Mapping* page = MappingHolding(mappings, executable_);
      record_.executable_states.insert(page ? page->permissions : "unmapped");
      const int views = CountMappings(mappings).code_writable_views;
      (outside ? record_.writable_views_outside : record_.writable_views_inside) += views;
      if (views > 0) saw_writable_view_ = true;
      if (outside) samples_outside_ = ++record_.samples_outside;
      samples_ = ++record_.samples;
    }
  }

  const unsigned char* executable_;
  const Commands* commands_;
  Record record_;
  std::atomic<int> samples_{0};
  std::atomic<int> samples_outside_{0};
  std::atomic<bool> saw_writable_view_{false};
  std::atomic<bool> stop_{false};
  std::thread thread_;  // last: it starts sampling as soon as it is built
};

// As the Evaluate command compiles: the page opened and written.
CompileStatus Compile(CodePage& page) {
  int position;
  return CompileExpression(Formula, page.Open(), &ResultSlot, &position);
}

const unsigned char* ExecutableAddress() { return CodePage().Bytes(); }

TEST(CodeMemoryMaps, BetweenCompilationAndCallTheCodeIsReadAndExecuteOnlyAndWritableOnlyElsewhere) {
  *FindVariable("x") = 0.75;
  CodePage page;
  ASSERT_EQ(Compile(page), NoError);
  const std::vector<Mapping> mappings = ReadMappings();
  const Mapping* mapping = MappingHolding(mappings, page.Bytes());
  ASSERT_NE(mapping, nullptr);
  EXPECT_EQ(mapping->permissions, "r-xs");
  EXPECT_EQ(CountMappings(mappings).writable_and_executable, 0);
  EXPECT_EQ(CountMappings(mappings).code_writable_views, 1);
}

// Commands as the Evaluate command runs them, back to back: the page taken, three compilations
// with the limits' code run, the integrand's code run, the page given back.
TEST(CodeMemoryMaps, WhileCommandsRunNoPageIsWritableAndExecutableAndBetweenThemNoneCanWriteTheCode) {
  *FindVariable("x") = 0.75;
  Commands commands;
  MapsSampler sampler(ExecutableAddress(), &commands);
  RunEffect effect;
  // Until the sampler has caught both a command's writable view and many samples between
  // commands, or long enough that it should have many times over. A sample takes far longer than
  // a command: after every tenth command the test waits, as a user would, for one sample (20 ms
  // at most).
  for (int command = 0; command < 20000; ++command) {
    commands.running = true;
    ++commands.begun;
    {
      CodePage page;
      for (int compilation = 0; compilation < 3; ++compilation) {
        ASSERT_EQ(Compile(page), NoError);
        ASSERT_EQ(RunCodeGuarded(page.Bytes(), &effect), NoFpuFault);
      }
    }
    commands.running = false;
    if (command % 10 != 0) continue;
    const int outside = sampler.samples_outside();
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(20);
    while (sampler.samples_outside() == outside && std::chrono::steady_clock::now() < deadline)
      std::this_thread::yield();
    if (sampler.samples_outside() > 20 && sampler.SawWritableView()) break;
  }
  const MapsSampler::Record& seen = sampler.Stop();
  EXPECT_GT(seen.samples_outside, 20);
  EXPECT_GT(seen.writable_views_inside, 0);
  EXPECT_EQ(seen.writable_views_outside, 0);
  EXPECT_TRUE(seen.writable_and_executable.empty()) << seen.writable_and_executable[0];
  EXPECT_EQ(seen.executable_states, std::set<std::string>{"r-xs"});
}

TEST(CodeMemoryMaps, WhileCompiledCodeRunsItsPageIsReadAndExecuteOnly) {
  *FindVariable("x") = 0.75;
  CodePage page;
  ASSERT_EQ(Compile(page), NoError);
  MapsSampler sampler(page.Bytes(), nullptr);
  RunEffect effect;
  for (int run = 0; run < 2000000 && sampler.samples() < 200; ++run) ASSERT_EQ(RunCodeGuarded(page.Bytes(), &effect), NoFpuFault);
  const MapsSampler::Record& seen = sampler.Stop();
  EXPECT_GE(seen.samples, 200);
  EXPECT_TRUE(seen.writable_and_executable.empty()) << seen.writable_and_executable[0];
  EXPECT_EQ(seen.executable_states, std::set<std::string>{"r-xs"});
}

}  // namespace
