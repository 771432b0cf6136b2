#include "platform/code_memory.h"

#include <cassert>
#include <cstring>
#include <initializer_list>
#include <new>
#include <sys/mman.h>

// Each view sits between two inaccessible guard pages. Besides catching a stray run or write off
// either end, they keep the kernel from merging a view with a neighbouring mapping and splitting
// it off again at every change of its protection.
namespace {

constexpr int GuardedPages = 3;
constexpr unsigned char ReturnInstruction = 0xC3;

const unsigned char* executable = nullptr;
unsigned char* writable = nullptr;  // inaccessible while no CodePage holds it
int holders = 0;
bool broken = false;  // the writable view was lost
// How far from byte 0 the view may have been written since it was last wiped: what Open handed
// out. Unknown before the first wipe.
std::size_t written_extent = CodePageSize;

// Three inaccessible pages; the middle one is where a view goes.
unsigned char* GuardedPlace() {
  void* reservation = mmap(nullptr, GuardedPages * CodePageSize, PROT_NONE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
  return reservation == MAP_FAILED ? nullptr : static_cast<unsigned char*>(reservation) + CodePageSize;
}

// The shared memory and both views, mapped once; throws std::bad_alloc when the system refuses
// them. The memory is shared anonymous memory, which no file holds (a file, even one in memory,
// would be subject to the process's file-size limit), mapped inaccessible where the writable
// view goes; mremap with a length of 0 maps the same memory a second time, where the executable
// view goes, which is then made read and execute. Neither view is ever writable and executable.
void MapViews() {
  if (executable) return;
  unsigned char* writable_place = GuardedPlace();
  unsigned char* executable_place = GuardedPlace();
  const bool mapped =
      writable_place && executable_place &&
      mmap(writable_place, CodePageSize, PROT_NONE, MAP_SHARED | MAP_ANONYMOUS | MAP_FIXED, -1, 0) != MAP_FAILED &&
      mremap(writable_place, 0, CodePageSize, MREMAP_MAYMOVE | MREMAP_FIXED, executable_place) != MAP_FAILED &&
      mprotect(executable_place, CodePageSize, PROT_READ | PROT_EXEC) == 0;
  if (!mapped) {
    for (unsigned char* place : {writable_place, executable_place})
      if (place) munmap(place - CodePageSize, GuardedPages * CodePageSize);
    throw std::bad_alloc();
  }
  writable = writable_place;
  executable = executable_place;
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

// Zeros as far as anything may have been written, and the lone ret.
void Wipe(unsigned char* bytes) {
  std::memset(bytes, 0, written_extent);
  bytes[0] = ReturnInstruction;
  written_extent = 1;
}

}  // namespace

// Where the debug build's stop is compiled out, a second holder still wipes the first one's code,
// but the view stays writable until the last holder gives it back.
CodePage::CodePage() : written_(false) {
  assert(holders == 0 && "one CodePage at a time: a second one would wipe the first one's code");
  MapViews();
  if (broken) throw std::bad_alloc();
  if (holders == 0 && mprotect(writable, CodePageSize, PROT_READ | PROT_WRITE) != 0) throw std::bad_alloc();
  ++holders;
  Wipe(writable);
}

// A view that cannot be made inaccessible again is unmapped instead: later CodePages then fail
// to take the page, as when the system refuses it.
CodePage::~CodePage() {
  if (--holders > 0) return;
  if (mprotect(writable, CodePageSize, PROT_NONE) == 0) return;
  munmap(writable, CodePageSize);
  broken = true;
}

unsigned char* CodePage::Open(std::size_t length) {
  assert(length <= CodePageSize);
  if (written_) Wipe(writable);
  written_ = true;
  written_extent = length;
  return writable;
}

const unsigned char* CodePage::Bytes() const { return executable; }
