#include "platform/code_memory.h"

#include <cassert>
#include <cstring>
#include <fcntl.h>
#include <new>
#include <sys/mman.h>
#include <unistd.h>

// The executable view sits between two inaccessible guard pages, which catch a stray run off
// either end. The writable view needs none: it exists only while a command runs, and nothing in
// it is ever executed.
namespace {

constexpr int GuardedPages = 3;
constexpr unsigned char ReturnInstruction = 0xC3;

int memory = -1;                        // the shared memory behind both views
const unsigned char* executable = nullptr;
bool held = false;

const unsigned char* ExecutableView() {
  if (executable) return executable;
  int descriptor = memfd_create("code page", MFD_CLOEXEC);
  // Never one of the standard descriptors, where a line meant for standard output would land in
  // the code.
  if (descriptor >= 0 && descriptor <= STDERR_FILENO) {
    const int moved = fcntl(descriptor, F_DUPFD_CLOEXEC, STDERR_FILENO + 1);
    close(descriptor);
    descriptor = moved;
  }
  if (descriptor < 0) throw std::bad_alloc();
  void* reservation = MAP_FAILED;
  if (ftruncate(descriptor, CodePageSize) == 0)
    reservation = mmap(nullptr, GuardedPages * CodePageSize, PROT_NONE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
  if (reservation == MAP_FAILED) {
    close(descriptor);
    throw std::bad_alloc();
  }
  unsigned char* middle = static_cast<unsigned char*>(reservation) + CodePageSize;
  if (mmap(middle, CodePageSize, PROT_READ | PROT_EXEC, MAP_SHARED | MAP_FIXED, descriptor, 0) == MAP_FAILED) {
    munmap(reservation, GuardedPages * CodePageSize);
    close(descriptor);
    throw std::bad_alloc();
  }
  memory = descriptor;
  executable = middle;
  return executable;
}

// Mapped as the process starts, so that no command pays for it. A failure there is met again,
// and reported, by the first CodePage.
[[maybe_unused]] const bool mapped_at_start_up = [] {
  try {
    return ExecutableView() != nullptr;
  } catch (const std::bad_alloc&) {
    return false;
  }
}();

// Populated at once: the first write costs no page fault.
unsigned char* MapWritableView() {
  void* view = mmap(nullptr, CodePageSize, PROT_READ | PROT_WRITE, MAP_SHARED | MAP_POPULATE, memory, 0);
  if (view == MAP_FAILED) throw std::bad_alloc();
  return static_cast<unsigned char*>(view);
}

void Wipe(unsigned char* bytes) {
  std::memset(bytes, 0, CodePageSize);
  bytes[0] = ReturnInstruction;
}

}  // namespace

CodePage::CodePage() : writable_(nullptr), written_(false) {
  assert(!held && "one CodePage at a time: a second one would wipe the first one's code");
  ExecutableView();
  writable_ = MapWritableView();
  held = true;
  Wipe(writable_);
}

CodePage::~CodePage() {
  munmap(writable_, CodePageSize);
  held = false;
}

unsigned char* CodePage::Open() {
  if (written_) Wipe(writable_);
  written_ = true;
  return writable_;
}

const unsigned char* CodePage::Seal() { return executable; }

const unsigned char* CodePage::Bytes() const { return executable; }
