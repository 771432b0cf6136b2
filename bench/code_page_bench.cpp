// What a command pays for its code page, against the other ways the kernel offers to put code
// where it runs without an address that is writable and executable: writing through
// /proc/self/mem into a private read-and-execute page, and writing a memfd that is mapped read
// and execute. A command takes a fresh page and compiles three times into it, each compilation
// 500 bytes that must be in place before its code runs: the page's two protection changes and
// four copies, or four writes by system call. Beside them, a system call that does nothing, the
// floor of any mechanism that needs one. Whether each alternative works under a file-size limit
// of 0 (`ulimit -f 0`) is tried in a child process and printed with the table, and below it what
// the kernel answers to writes of the page's own views by system call.
#include "bench/bench_table.h"
#include "compiler/compiler.h"
#include "platform/code_memory.h"

#include <cerrno>
#include <csignal>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <fcntl.h>
#include <stdexcept>
#include <string>
#include <sys/mman.h>
#include <sys/resource.h>
#include <sys/syscall.h>
#include <sys/uio.h>
#include <sys/wait.h>
#include <unistd.h>

namespace {

constexpr int CompilationsPerCommand = 3;

// A compilation's 500 bytes, and the fresh page's first 500.
unsigned char compiled[CodeBufferSize];
unsigned char fresh[CodeBufferSize] = {0xC3};

// One page of read-and-execute memory no file holds, or of the memfd fd, between two guard pages.
unsigned char* ExecutablePage(int fd) {
  auto* place = static_cast<unsigned char*>(mmap(nullptr, 3 * CodePageSize, PROT_NONE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0));
  if (place == MAP_FAILED) return nullptr;
  const int flags = fd < 0 ? MAP_PRIVATE | MAP_ANONYMOUS | MAP_FIXED : MAP_SHARED | MAP_FIXED;
  return mmap(place + CodePageSize, CodePageSize, PROT_READ | PROT_EXEC, flags, fd, 0) == MAP_FAILED
             ? nullptr
             : place + CodePageSize;
}

// A write by system call to the page's executable address (/proc/self/mem) or to its file
// (memfd): where it and the page are.
struct WrittenPage {
  int fd = -1;
  off64_t offset = 0;
  const unsigned char* executable = nullptr;
};

// /proc/self/mem writes a page that no view can write by the kernel's forced access, breaking
// the sharing of a private page; it cannot write a shared page that is not writable.
WrittenPage ProcessMemoryPage() {
  WrittenPage page;
  page.executable = ExecutablePage(-1);
  page.fd = open("/proc/self/mem", O_RDWR | O_CLOEXEC);
  page.offset = static_cast<off64_t>(reinterpret_cast<std::uintptr_t>(page.executable));
  return page;
}

// The memfd is a file: its size is set, and later written, under the file-size limit.
WrittenPage MemfdPage() {
  WrittenPage page;
  page.fd = static_cast<int>(syscall(SYS_memfd_create, "code", MFD_CLOEXEC));
  if (page.fd < 0 || ftruncate(page.fd, CodePageSize) != 0) return page;
  page.executable = ExecutablePage(page.fd);
  return page;
}

bool Write(const WrittenPage& page, const unsigned char* bytes) {
  return pwrite64(page.fd, bytes, CodeBufferSize, page.offset) == CodeBufferSize;
}

// Whether make's page takes a compilation and runs it, in a child process with the file-size
// limit at 0 (SIGXFSZ ignored, as the program holds it back).
const char* UnderNoFileSize(WrittenPage (*make)()) {
  const pid_t child = fork();
  if (child == 0) {
    std::signal(SIGXFSZ, SIG_IGN);
    const rlimit none{0, 0};
    setrlimit(RLIMIT_FSIZE, &none);
    const WrittenPage page = make();
    _exit(page.executable && Write(page, fresh) && page.executable[0] == 0xC3 ? 0 : 1);
  }
  int status = 0;
  waitpid(child, &status, 0);
  return WIFEXITED(status) && WEXITSTATUS(status) == 0 ? "works" : "fails";
}

// The program's own: the page taken (its writable view made accessible, the wipe), three
// compilations written through the view, the page given back.
void CommandOnCodePage(benchmark::State& state) {
  for (auto _ : state) {
    CodePage page;
    for (int i = 0; i < CompilationsPerCommand; ++i) {
      std::memcpy(page.Open(CodeBufferSize), compiled, CodeBufferSize);
      benchmark::DoNotOptimize(page.Bytes());
    }
  }
}

// The fresh page written, then each compilation.
void CommandByWrites(benchmark::State& state, WrittenPage (*make)()) {
  const WrittenPage page = make();
  if (!page.executable || !Write(page, fresh)) {
    state.SkipWithError("the page cannot be written");
    return;
  }
  for (auto _ : state) {
    Write(page, fresh);
    for (int i = 0; i < CompilationsPerCommand; ++i) Write(page, compiled);
    benchmark::DoNotOptimize(page.executable[0]);
  }
}

void SystemCall(benchmark::State& state) {
  for (auto _ : state) benchmark::DoNotOptimize(syscall(SYS_getppid));
}

struct Mechanism {
  const char* name;
  const char* what;
  void (*run)(benchmark::State&);
  WrittenPage (*make)();  // the written ones: tried under a file-size limit of 0
};

const Mechanism mechanisms[] = {
    {"code-page", "`CodePage`: two protection changes, four copies",    CommandOnCodePage,                                                  nullptr},
    {"proc-mem",  "/proc/self/mem: four pwrite into a private r-x page", [](benchmark::State& s) { CommandByWrites(s, ProcessMemoryPage); }, ProcessMemoryPage},
    {"memfd",     "memfd: four pwrite into a file mapped r-x",          [](benchmark::State& s) { CommandByWrites(s, MemfdPage); },         MemfdPage},
    {"syscall",   "one system call that does nothing (getppid)",        SystemCall,                                                         nullptr},
};

// What the kernel answers to a write of the page's two views (the writable one inaccessible, as
// between commands) by the two calls that write another mapping, /proc/self/mem's forced write
// and process_vm_writev; and whether the processor offers a protection key, which would switch the
// writable view's access without a system call.
void PrintRefusals() {
  const unsigned char* executable;
  unsigned char* writable;
  {
    CodePage page;
    executable = page.Bytes();
    writable = page.Open(CodeBufferSize);
  }
  const int memory = open("/proc/self/mem", O_RDWR | O_CLOEXEC);
  for (const unsigned char* view : {executable, static_cast<const unsigned char*>(writable)}) {
    const char* name = view == executable ? "read-and-execute view" : "inaccessible writable view";
    const off64_t offset = static_cast<off64_t>(reinterpret_cast<std::uintptr_t>(view));
    const bool forced = pwrite64(memory, compiled, CodeBufferSize, offset) == CodeBufferSize;
    std::fprintf(stderr, "- /proc/self/mem into the page's %s: %s\n", name, forced ? "written" : std::strerror(errno));
    iovec local{compiled, CodeBufferSize}, remote{const_cast<unsigned char*>(view), CodeBufferSize};
    const bool copied = process_vm_writev(getpid(), &local, 1, &remote, 1, 0) == CodeBufferSize;
    std::fprintf(stderr, "- process_vm_writev into the page's %s: %s\n", name, copied ? "written" : std::strerror(errno));
  }
  close(memory);
  const long key = syscall(SYS_pkey_alloc, 0, 0);
  std::fprintf(stderr, "- a protection key (pkey_alloc): %s\n", key >= 0 ? "offered" : std::strerror(errno));
}

void PrintTables(const TableReporter& table) {
  std::fprintf(stderr, "\n### The code page of a command (µs per command: median (min–max) of %d repetitions)\n\n",
               RepetitionCount);
  std::fprintf(stderr, "| mechanism | µs | /CodePage | under `ulimit -f 0` |\n|---|---:|---:|---|\n");
  const Spread page = table.Seconds("page/code-page").Scaled(1e6);
  for (const Mechanism& m : mechanisms) {
    const Spread spread = table.Seconds(std::string("page/") + m.name).Scaled(1e6);
    std::fprintf(stderr, "| %s | %s | %s | %s |\n", m.what, Cell(spread, 3).c_str(), Ratio(spread, page).c_str(),
                 m.make ? UnderNoFileSize(m.make) : "");
  }
  std::fprintf(stderr, "\n");
  PrintRefusals();
}

}  // namespace

int main(int argc, char** argv) {
  InitializeBenchmarks(&argc, argv);
  std::memset(compiled, 0x90, sizeof compiled);
  compiled[CodeBufferSize - 1] = 0xC3;
  for (const Mechanism& m : mechanisms)
    benchmark::RegisterBenchmark((std::string("page/") + m.name).c_str(), m.run)->Unit(benchmark::kMicrosecond);
  return RunAndPrintTable(PrintTables);
}
