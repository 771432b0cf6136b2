#include "platform/code_memory.h"

#include <new>
#include <sys/mman.h>

// Each code page sits between two inaccessible guard pages. Besides catching a stray run off
// either end, they keep the kernel from merging the page with a neighbouring mapping of the same
// protection, and splitting it off again, at every open and seal: that makes a flip about three
// times cheaper.
namespace {

constexpr int GuardedPages = 3;

unsigned char* ReservationOf(unsigned char* page) { return page - CodePageSize; }

void Protect(unsigned char* page, int protection) {
  if (mprotect(page, CodePageSize, protection) != 0) throw std::bad_alloc();
}

}  // namespace

unsigned char* AllocateCodePage() {
  void* reservation = mmap(nullptr, GuardedPages * CodePageSize, PROT_NONE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
  if (reservation == MAP_FAILED) throw std::bad_alloc();
  unsigned char* page = static_cast<unsigned char*>(reservation) + CodePageSize;
  if (mprotect(page, CodePageSize, PROT_READ | PROT_EXEC) != 0) {
    munmap(reservation, GuardedPages * CodePageSize);
    throw std::bad_alloc();
  }
  return page;
}

void OpenCodePage(unsigned char* page) { Protect(page, PROT_READ | PROT_WRITE); }

void SealCodePage(unsigned char* page) { Protect(page, PROT_READ | PROT_EXEC); }

void FreeCodePage(unsigned char* page) { munmap(ReservationOf(page), GuardedPages * CodePageSize); }
