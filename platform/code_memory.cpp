#include "platform/code_memory.h"

#include <cstring>
#include <new>
#include <sys/mman.h>

// The page sits between two inaccessible guard pages. Besides catching a stray run off either
// end, they keep the kernel from merging the page with a neighbouring mapping of the same
// protection, and splitting it off again, at every open and seal: that makes a flip about three
// times cheaper.
namespace {

constexpr int GuardedPages = 3;
constexpr unsigned char ReturnInstruction = 0xC3;

unsigned char* page = nullptr;
bool writable = false;

unsigned char* MappedPage() {
  if (page) return page;
  void* reservation = mmap(nullptr, GuardedPages * CodePageSize, PROT_NONE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
  if (reservation == MAP_FAILED) throw std::bad_alloc();
  page = static_cast<unsigned char*>(reservation) + CodePageSize;
  return page;
}

bool Protect(int protection) { return mprotect(page, CodePageSize, protection) == 0; }

}  // namespace

CodePage::CodePage() {
  std::memset(Open(), 0, CodePageSize);
  page[0] = ReturnInstruction;
}

// A page that cannot be sealed stays writable and not executable, which is safe; the next Seal
// reports it.
CodePage::~CodePage() {
  if (writable && Protect(PROT_READ | PROT_EXEC)) writable = false;
}

unsigned char* CodePage::Open() {
  MappedPage();
  if (!writable) {
    if (!Protect(PROT_READ | PROT_WRITE)) throw std::bad_alloc();
    writable = true;
  }
  return page;
}

const unsigned char* CodePage::Seal() {
  if (writable) {
    if (!Protect(PROT_READ | PROT_EXEC)) throw std::bad_alloc();
    writable = false;
  }
  return page;
}

const unsigned char* CodePage::Bytes() const { return page; }
