#include "platform/code_memory.h"

#include <cassert>
#include <cstring>
#include <fcntl.h>
#include <new>
#include <sys/mman.h>
#include <unistd.h>

// Each view sits between two inaccessible guard pages. Besides catching a stray run or write off
// either end, they keep the kernel from merging a view with a neighbouring mapping and splitting
// it off again at every change of its protection.
namespace {

constexpr int GuardedPages = 3;
constexpr unsigned char ReturnInstruction = 0xC3;

int memory = -1;  // the shared memory behind both views
const unsigned char* executable = nullptr;
unsigned char* writable = nullptr;  // inaccessible while no CodePage holds it
int holders = 0;

// The shared memory, never on one of the standard descriptors, where a line meant for standard
// output would land in the code. -1 when the system gives none.
int CreateMemory() {
  int descriptor = memfd_create("code page", MFD_CLOEXEC);
  if (descriptor >= 0 && descriptor <= STDERR_FILENO) {
    const int moved = fcntl(descriptor, F_DUPFD_CLOEXEC, STDERR_FILENO + 1);
    close(descriptor);
    descriptor = moved;
  }
  if (descriptor >= 0 && ftruncate(descriptor, CodePageSize) != 0) {
    close(descriptor);
    descriptor = -1;
  }
  return descriptor;
}

// A view of the memory with the given protection between two guard pages, or null.
unsigned char* MapBetweenGuards(int protection) {
  void* reservation = mmap(nullptr, GuardedPages * CodePageSize, PROT_NONE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
  if (reservation == MAP_FAILED) return nullptr;
  unsigned char* middle = static_cast<unsigned char*>(reservation) + CodePageSize;
  if (mmap(middle, CodePageSize, protection, MAP_SHARED | MAP_FIXED, memory, 0) == MAP_FAILED) {
    munmap(reservation, GuardedPages * CodePageSize);
    return nullptr;
  }
  return middle;
}

// The memory and both views, mapped once; throws std::bad_alloc when the system refuses them.
void MapViews() {
  if (memory < 0) memory = CreateMemory();
  if (memory < 0) throw std::bad_alloc();
  if (!executable) executable = MapBetweenGuards(PROT_READ | PROT_EXEC);
  if (!writable) writable = MapBetweenGuards(PROT_NONE);
  if (!executable || !writable) throw std::bad_alloc();
}

// Mapped as the process starts, so that no command pays for it. A failure there is met again,
// and reported, by the first CodePage.
[[maybe_unused]] const bool mapped_at_start_up = [] {
  try {
    MapViews();
    return true;
  } catch (const std::bad_alloc&) {
    return false;
  }
}();

void Wipe(unsigned char* bytes) {
  std::memset(bytes, 0, CodePageSize);
  bytes[0] = ReturnInstruction;
}

}  // namespace

// Where the debug build's stop is compiled out, a second holder still wipes the first one's code,
// but the view stays writable until the last holder gives it back.
CodePage::CodePage() : written_(false) {
  assert(holders == 0 && "one CodePage at a time: a second one would wipe the first one's code");
  MapViews();
  if (holders == 0 && mprotect(writable, CodePageSize, PROT_READ | PROT_WRITE) != 0) throw std::bad_alloc();
  ++holders;
  Wipe(writable);
}

// A view that cannot be made inaccessible again is unmapped instead; the next CodePage maps a
// new one.
CodePage::~CodePage() {
  if (--holders > 0) return;
  if (mprotect(writable, CodePageSize, PROT_NONE) == 0) return;
  munmap(writable, CodePageSize);
  writable = nullptr;
}

unsigned char* CodePage::Open() {
  if (written_) Wipe(writable);
  written_ = true;
  return writable;
}

const unsigned char* CodePage::Seal() { return executable; }

const unsigned char* CodePage::Bytes() const { return executable; }
